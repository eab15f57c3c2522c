// The main window's signal handling: opening with the settings and closing
// with them, the window's configurations (size, shape, the window manager's
// frame), moving by dragging, the frame-rate and size boxes, the buttons,
// and the X events the recorder reads before GDK.
#include <algorithm>
#include <string>

#include "recording/box_reading.h"
#include "x11/gui/main_window.h"

// After the core's headers: Xlib's macros would break their enumerations.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace vistrel {

namespace {

MainWindow& of(gpointer self) { return *static_cast<MainWindow*>(self); }

std::string entryText(GtkWidget* box) { return gtk_entry_get_text(GTK_ENTRY(box)); }

bool decorated(const MainWindow& window) { return gtk_window_get_decorated(GTK_WINDOW(window.window)) != FALSE; }

// The window manager's frame around the window, while it has one and the
// window is stopped (during a recording there is none to measure) and not
// changing its frame.
void measureFrame(MainWindow& window) {
  if (!decorated(window) || window.run.state != RecorderState::Stopped || window.restoringFrame) return;
  if (const std::optional<FrameExtents> frame = window.currentFrame()) window.decoratedFrame = *frame;
}

gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  MainWindow& window = of(self);
  if (event->width != window.windowWidth || event->height != window.windowHeight) {
    window.windowWidth = event->width;
    window.windowHeight = event->height;
    window.rebuildShape();
    gtk_widget_queue_draw(window.canvas);
  }
  measureFrame(window);
  if (window.restoringFrame) {
    window.lastFrameChange = monotonicMilliseconds();
    window.restoreFrameRect();
  }
  window.refreshLayout();
  return FALSE;
}

gboolean onMapped(GtkWidget*, GdkEvent*, gpointer self) {
  MainWindow& window = of(self);
  measureFrame(window);
  window.rebuildShape();
  if (window.placementPending) {
    // Now that the frame is known the stored rectangle can be met exactly.
    window.placementPending = false;
    if (window.decoratedFrame.any()) window.reapplyPlacement();
  }
  window.refreshLayout();
  return FALSE;
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  of(self).close();
  return TRUE;
}

// Dragging: a press of the left button on the window's own surface (the
// bar, the frame line, a label: buttons and boxes take their own presses)
// moves the window with the pointer until the button is released, in
// every state; during a recording that pans the captured area.
gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  MainWindow& window = of(self);
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
  window.dragging = true;
  window.restoringFrame = false;
  window.dragPointerX = static_cast<int>(event->x_root);
  window.dragPointerY = static_cast<int>(event->y_root);
  gtk_window_get_position(GTK_WINDOW(window.window), &window.dragWindowX, &window.dragWindowY);
  return TRUE;
}

gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
  MainWindow& window = of(self);
  if (!window.dragging) return FALSE;
  // From where the press was, not from the last step: the window manager
  // moves the window some time after it is asked to, and steps taken from
  // a position not yet reached would lose the difference.
  const int x = window.dragWindowX + static_cast<int>(event->x_root) - window.dragPointerX;
  const int y = window.dragWindowY + static_cast<int>(event->y_root) - window.dragPointerY;
  gtk_window_move(GTK_WINDOW(window.window), x, y);
  return TRUE;
}

gboolean onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->button == 1) of(self).dragging = false;
  return FALSE;
}

// The number boxes take digits only.
void onNumberBoxInsert(GtkEditable* box, const gchar* text, gint length, gint*, gpointer) {
  const std::string inserted = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
  if (std::all_of(inserted.begin(), inserted.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
  g_signal_stop_emission_by_name(box, "insert-text");
}

void onFrameRateBox(GtkEditable*, gpointer self) {
  MainWindow& window = of(self);
  if (window.updatingFields > 0) return;
  frameRateFromBox(entryText(window.control(BarControl::MaxFpsBox)), &window.run.maxfps);
}

// Leaving the box shows the rate in force, which a typed rate outside the
// box's range is not.
gboolean onFrameRateBoxLeft(GtkWidget*, GdkEvent*, gpointer self) {
  MainWindow& window = of(self);
  const std::string inForce = fieldText(MaxFpsField, window.run.maxfps);
  if (entryText(window.control(BarControl::MaxFpsBox)) != inForce) {
    ++window.updatingFields;
    gtk_entry_set_text(GTK_ENTRY(window.control(BarControl::MaxFpsBox)), inForce.c_str());
    --window.updatingFields;
  }
  return FALSE;
}

// The whole window, the window manager's frame included, stays on its
// monitor's work area, however large the typed size.
void resizeToTypedSize(MainWindow& window, long long addedWidth, long long addedHeight) {
  WindowPlacement screen;
  GdkWindow* shown = gtk_widget_get_window(window.window);
  if (GdkMonitor* monitor = shown ? gdk_display_get_monitor_at_window(gdk_window_get_display(shown), shown) : nullptr) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    screen = WindowPlacement{area.x, area.y, area.x + area.width, area.y + area.height};
  }
  const FrameExtents& frame = window.decoratedFrame;
  window.pendingPlacement =
      placeTypedSize(window.placement(), addedWidth, addedHeight, screen, MinimumWindowWidth + frame.left + frame.right,
                     MinimumWindowHeight + frame.top + frame.bottom);
  window.reapplyPlacement();
}

void onSizeBox(GtkEditable*, gpointer self) {
  MainWindow& window = of(self);
  if (window.run.state != RecorderState::Stopped || window.updatingFields > 0) return;
  const CaptureSize now = window.captureSize();
  const int width =
      captureDimensionFromBox(entryText(window.control(BarControl::WidthBox)), MinimumTypedWidth, now.width);
  const int height =
      captureDimensionFromBox(entryText(window.control(BarControl::HeightBox)), MinimumTypedHeight, now.height);
  if (width == now.width && height == now.height) return;
  // The configuration that follows writes the size the window took back
  // into the boxes.
  resizeToTypedSize(window, static_cast<long long>(width) - now.width, static_cast<long long>(height) - now.height);
}

// Leaving a size box shows the size in force, which a typed size the window
// cannot take is not.
gboolean onSizeBoxLeft(GtkWidget*, GdkEvent*, gpointer self) {
  of(self).refreshLayout();
  return FALSE;
}

void onRecord(GtkButton*, gpointer self) {
  MainWindow& window = of(self);
  window.controller.pressRecord();
  window.closeIfRequested();
}

void onStop(GtkButton*, gpointer self) {
  MainWindow& window = of(self);
  window.controller.pressStop();
  window.closeIfRequested();
}

void onInsert(GtkButton*, gpointer self) {
  MainWindow& window = of(self);
  window.controller.pressInsert();
  window.closeIfRequested();
}

// The events of the X connection before GDK sees them: the cursor changes
// the grab follows, and the pause key, which are the recorder's alone.
GdkFilterReturn filterXEvent(GdkXEvent* native, GdkEvent*, gpointer self) {
  MainWindow& window = of(self);
  if (window.closed) return GDK_FILTER_CONTINUE;
  const XEvent& event = *static_cast<XEvent*>(native);
  if (window.grabber && window.grabber->handleEvent(event)) return GDK_FILTER_REMOVE;
  if (event.type == KeyPress && window.hotKey.held() && window.hotKey.matches(event)) {
    window.controller.pauseKeyPressed();
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace

void MainWindow::open() {
  g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), this);
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), this);
  gtk_widget_add_events(window,
                        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(window, "button-press-event", G_CALLBACK(onButtonPress), this);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(onMotion), this);
  g_signal_connect(window, "button-release-event", G_CALLBACK(onButtonRelease), this);
  for (BarControl box : {BarControl::MaxFpsBox, BarControl::WidthBox, BarControl::HeightBox}) {
    g_signal_connect(control(box), "insert-text", G_CALLBACK(onNumberBoxInsert), this);
  }
  g_signal_connect(control(BarControl::MaxFpsBox), "changed", G_CALLBACK(onFrameRateBox), this);
  g_signal_connect(control(BarControl::MaxFpsBox), "focus-out-event", G_CALLBACK(onFrameRateBoxLeft), this);
  g_signal_connect(control(BarControl::WidthBox), "changed", G_CALLBACK(onSizeBox), this);
  g_signal_connect(control(BarControl::HeightBox), "changed", G_CALLBACK(onSizeBox), this);
  for (BarControl box : {BarControl::WidthBox, BarControl::HeightBox}) {
    g_signal_connect(control(box), "focus-out-event", G_CALLBACK(onSizeBoxLeft), this);
  }
  g_signal_connect(control(BarControl::Record), "clicked", G_CALLBACK(onRecord), this);
  g_signal_connect(control(BarControl::Stop), "clicked", G_CALLBACK(onStop), this);
  g_signal_connect(control(BarControl::Insert), "clicked", G_CALLBACK(onInsert), this);
  gdk_window_add_filter(nullptr, filterXEvent, this);

  ++updatingFields;
  loadSettings(settings, run);
  gtk_entry_set_text(GTK_ENTRY(control(BarControl::MaxFpsBox)), fieldText(MaxFpsField, run.maxfps).c_str());
  --updatingFields;

  controller.open();

  if (loadWindowPlacement(settings, &pendingPlacement)) {
    placementPending = true;
    reapplyPlacement();
  }
  gtk_widget_show(window);
  refreshLayout();
}

void MainWindow::close() {
  if (closed) return;
  if (controller.inTick() || dialogs.anyOpen()) {
    // The tick or the dialog still uses the window: end the dialog, and
    // close once it has returned.
    closeRequested = true;
    dialogs.dismissInnermost();
    return;
  }
  closed = true;
  // Stopping finishes the file first; it may tell of a problem.
  controller.requestClose();
  if (!saveSettings(settings, placement(), run))
    showProblem(settingsNotSavedProblem(settingsPath), GTK_MESSAGE_WARNING);
  controller.shutdown();
  gdk_window_remove_filter(nullptr, filterXEvent, this);
  gtk_widget_hide(window);
  gtk_main_quit();
}

void MainWindow::closeIfRequested() {
  if (closeRequested && !controller.inTick() && !dialogs.anyOpen()) {
    closeRequested = false;
    close();
  }
}

}  // namespace vistrel
