// PickerWindow: the full-screen picker over the still, the small window
// with the status and the buttons, and the view's operations, each a few
// GTK calls.
#include "wayland/gui/picker_window.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "gtk/insert_dialog.h"
#include "gtk/save_chooser.h"
#include "raster/memory_bitmap.h"
#include "recording/window_placement.h"
#include "system/clock.h"
#include "wayland/gui/area_picker.h"
#include "wayland/gui/frame_geometry.h"

namespace vistrel {

namespace {

constexpr int CaptureTickMs = 30;

// Puts two corners in order, so a drag may go in any direction: a press at 300, 200 and a pointer
// at 100, 250 give left 100, top 200, width 200 and height 50.
ScreenRect between(int x0, int y0, int x1, int y1) {
  return ScreenRect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

}  // namespace

// Builds no window; both stay unbuilt until open(). The controller gets a function that makes it a
// bitmap of whatever size it asks for.
PickerWindow::PickerWindow(const SettingsStore& settings, std::unique_ptr<CaptureBackend> backend)
    : settings(settings), backend(std::move(backend)), controller(*this, settings, [](int width, int height) {
        return std::make_unique<MemoryBitmap>(width, height, 4);
      }) {}

PickerWindow::~PickerWindow() {
  // The timer stops before the backend goes, because its callback services the backend. The still
  // is freed after the picker, whose draw handler reads it.
  tick.stop();
  backend.reset();
  if (picker != nullptr) gtk_widget_destroy(picker);
  if (controls != nullptr) gtk_widget_destroy(controls);
  if (still != nullptr) cairo_surface_destroy(still);
}

void PickerWindow::buildControls() {
  controls = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(controls), "Vistrel");
  gtk_window_set_resizable(GTK_WINDOW(controls), FALSE);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_container_set_border_width(GTK_CONTAINER(column), 6);
  gtk_container_add(GTK_CONTAINER(controls), column);
  bar.titleLabel = gtk_label_new("");
  bar.statusLabel = gtk_label_new("");
  // Ellipsizing lets a long status be cut short where it would otherwise widen the window, and the
  // 40 characters keep the label from shrinking to almost nothing.
  gtk_label_set_ellipsize(GTK_LABEL(bar.statusLabel), PANGO_ELLIPSIZE_END);
  gtk_label_set_width_chars(GTK_LABEL(bar.statusLabel), 40);
  gtk_box_pack_start(GTK_BOX(column), bar.titleLabel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), bar.statusLabel, FALSE, FALSE, 0);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  bar.recordButton = gtk_button_new_with_label("Record...");
  bar.stopButton = gtk_button_new_with_label("Stop");
  bar.insertButton = gtk_button_new_with_label("Insert");
  areaButton = gtk_button_new_with_label("Area...");
  bar.closeButton = gtk_button_new_with_label("Close");
  gtk_box_pack_start(GTK_BOX(row), bar.recordButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), bar.stopButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), bar.insertButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), areaButton, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(row), bar.closeButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);

  g_signal_connect_swapped(bar.recordButton, "clicked",
                           G_CALLBACK(+[](PickerWindow* self) { self->controller.pressRecord(); }), this);
  g_signal_connect_swapped(bar.stopButton, "clicked",
                           G_CALLBACK(+[](PickerWindow* self) { self->controller.pressStop(); }), this);
  g_signal_connect_swapped(bar.insertButton, "clicked",
                           G_CALLBACK(+[](PickerWindow* self) { self->controller.pressInsert(); }), this);
  g_signal_connect_swapped(areaButton, "clicked", G_CALLBACK(+[](PickerWindow* self) { self->showPicker(); }), this);
  g_signal_connect_swapped(bar.closeButton, "clicked", G_CALLBACK(+[](PickerWindow* self) { self->close(); }), this);
  // TRUE keeps GTK from destroying the window, which the destructor still has to do; close()
  // decides whether the program ends.
  g_signal_connect_swapped(controls, "delete-event", G_CALLBACK(+[](PickerWindow* self) {
                             self->close();
                             return TRUE;
                           }),
                           this);
  // The window is mapped whenever it comes back after a pick, so this is the moment at which the
  // chosen area is published.
  g_signal_connect(controls, "map-event", G_CALLBACK(onMapped), this);
  // Shows the contents but not the window, which stays hidden until picked() shows it. The Insert
  // button is hidden afterwards, since show_all would bring it back.
  gtk_widget_show_all(column);
  gtk_widget_hide(bar.insertButton);
}

void PickerWindow::buildPicker() {
  picker = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(picker), "Vistrel: drag over the area to record");
  gtk_window_set_decorated(GTK_WINDOW(picker), FALSE);
  GtkWidget* canvas = gtk_drawing_area_new();
  // A drawing area gets no button or motion events unless it asks for them, and without these the
  // drag would never begin.
  gtk_widget_add_events(canvas, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  gtk_container_add(GTK_CONTAINER(picker), canvas);
  g_signal_connect(canvas, "draw", G_CALLBACK(onDraw), this);
  g_signal_connect(canvas, "button-press-event", G_CALLBACK(onPress), this);
  g_signal_connect(canvas, "motion-notify-event", G_CALLBACK(onMotion), this);
  g_signal_connect(canvas, "button-release-event", G_CALLBACK(onRelease), this);
  // Connected to the window and not to the canvas, because a drawing area does not take the
  // keyboard focus by default.
  g_signal_connect(picker, "key-press-event", G_CALLBACK(onKey), this);
  // In a swapped connection the object comes first and the widget last, so the function can leave
  // the widget out. The published size is that of the canvas, in whose coordinates the drag is
  // made.
  g_signal_connect_swapped(
      canvas, "size-allocate", G_CALLBACK(+[](PickerWindow* self, GdkRectangle* size) {
        self->publish("picker " + std::to_string(size->width) + " " + std::to_string(size->height));
      }),
      this);
  g_signal_connect_swapped(picker, "delete-event", G_CALLBACK(+[](PickerWindow* self) {
                             if (isEmpty(self->area))
                               self->close();
                             else
                               gtk_widget_hide(self->picker);
                             return TRUE;
                           }),
                           this);
  // Only the canvas is shown here; showPicker shows the window once the still has been taken.
  gtk_widget_show(canvas);
}

void PickerWindow::open() {
  RecordingRun& run = controller.run();
  run.lastfn = loadLastFile(settings);
  loadSettings(settings, run);
  buildControls();
  buildPicker();
  // Comes after both windows are built, since the controller's view calls reach the bar and the
  // Area button. The picker follows last, as an area must be chosen before anything can be
  // recorded.
  controller.open();
  showPicker();
}

// Copies the whole output once, as the picker's background. Each failure returns early and leaves
// the still as it was: the earlier picture, or null, for which onDraw shows plain grey.
void PickerWindow::takeStill() {
  const OutputSize monitor = backend->outputSize();
  // The backend is about to be aimed at the whole output. Clearing the flag makes the next
  // grabFrame aim it at the area again; otherwise a recording would receive frames of the full
  // screen.
  grabbingArea = false;
  if (!backend->startGrabbing(ScreenRect{0, 0, monitor.width, monitor.height}, CaptureOverlays{false, false}).empty())
    return;
  MemoryBitmap frame(monitor.width, monitor.height, 4);
  if (!backend->grabber().grabFrame(frame) || frame.getWidth() <= 0) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.getWidth(), frame.getHeight());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  // Cairo asks for a flush before its pixels are written directly and for mark_dirty afterwards,
  // or it may draw from a stale copy.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Copied row by row because the surface's stride may be longer than a row of pixels. This relies
  // on Pixel having the 32-bit layout of RGB24, whose fourth byte cairo ignores.
  for (int y = 0; y < frame.getHeight(); ++y) {
    std::memcpy(data + static_cast<std::size_t>(y) * stride, rowAddress(frame, y),
                static_cast<std::size_t>(frame.getWidth()) * sizeof(Pixel));
  }
  cairo_surface_mark_dirty(surface);
  // The old still is freed only when its successor is complete, so a failure above never leaves
  // the picker with a destroyed surface.
  if (still != nullptr) cairo_surface_destroy(still);
  still = surface;
}

void PickerWindow::showPicker() {
  // While the area is being grabbed the picker must not open: takeStill would turn the backend
  // away from the area in the middle of a recording.
  if (controller.inTick() || grabbingArea) return;
  // Hidden before the still is taken, because the still covers the whole output and would include
  // this window.
  gtk_widget_hide(controls);
  takeStill();
  // Drops a drag that never got its release, which onDraw would otherwise show as a rectangle over
  // the new still.
  dragging = false;
  gtk_window_fullscreen(GTK_WINDOW(picker));
  gtk_widget_show(picker);
  gtk_widget_queue_draw(picker);
}

// Takes the area in the output's coordinates, as grabFrame hands it to the backend. Escape passes
// the present area itself, so rect may refer to the member assigned here.
void PickerWindow::picked(const ScreenRect& rect) {
  area = rect;
  gtk_widget_hide(picker);
  gtk_widget_show(controls);
  gtk_window_present(GTK_WINDOW(controls));
  // Return records.
  gtk_widget_grab_focus(bar.recordButton);
}

void PickerWindow::close() {
  if (closed) return;
  // In a tick or under a dialog the controller is still at work further up the stack, so only the
  // innermost dialog is dismissed. closed stays false, and a later call can finish.
  if (controller.inTick() || dialogs.anyOpen()) {
    dialogs.dismissInnermost();
    return;
  }
  // Set first, so that a timer round or another close during the steps below returns at once.
  closed = true;
  controller.requestClose();
  // The frame's place elsewhere is kept; where none was stored, the frame
  // comes around the area picked here.
  WindowPlacement placement;
  // A placement that was loaded is written back unchanged. Otherwise one is made around the picked
  // area, or around a hole of 640 by 480 at 100, 100 when nothing was picked.
  if (!loadWindowPlacement(settings, &placement)) {
    const ScreenRect place = placeAround(isEmpty(area) ? ScreenRect{100, 100, 640, 480} : area);
    // The settings hold edges, not a size: a place at left 90 with a width of 660 is stored with a
    // right edge of 750.
    placement = WindowPlacement{place.left, place.top, place.left + place.width, place.top + place.height};
  }
  // A failed save is reported and no more; the shutdown has to go on all the same.
  if (!saveSettings(settings, placement, controller.run())) {
    std::cerr << "vistrel: the settings could not be saved." << std::endl;
  }
  controller.shutdown();
  gtk_widget_hide(picker);
  gtk_widget_hide(controls);
  gtk_main_quit();
}

void PickerWindow::publish(const std::string& line) {
  if (std::getenv("VISTREL_FRAME_GEOMETRY") == nullptr) return;
  std::printf("%s\n", line.c_str());
  // Without the flush a script reading through a pipe would wait until the buffer filled.
  std::fflush(stdout);
}

gboolean PickerWindow::onMapped(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<PickerWindow*>(data);
  const ScreenRect& a = self->area;
  self->publish("area " + std::to_string(a.left) + " " + std::to_string(a.top) + " " + std::to_string(a.width) + " " +
                std::to_string(a.height));
  return FALSE;
}

gboolean PickerWindow::onDraw(GtkWidget* widget, cairo_t* cairo, gpointer data) {
  auto* self = static_cast<PickerWindow*>(data);
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  // The ground for the case without a still, so that the picker can be used even when the copy
  // failed.
  cairo_set_source_rgb(cairo, 0.2, 0.2, 0.2);
  cairo_paint(cairo);
  if (self->still != nullptr) {
    cairo_save(cairo);
    // The still has the output's pixels and the canvas its own size, which differ on a scaled
    // output: a still 2560 wide on a canvas 1280 wide is drawn at 0.5. The save and restore keep
    // this scale off the drag rectangle, which is in canvas coordinates.
    cairo_scale(cairo, static_cast<double>(width) / cairo_image_surface_get_width(self->still),
                static_cast<double>(height) / cairo_image_surface_get_height(self->still));
    cairo_set_source_surface(cairo, self->still, 0, 0);
    cairo_paint(cairo);
    cairo_restore(cairo);
  }
  // Dimmed but for the rectangle being dragged.
  cairo_set_source_rgba(cairo, 0, 0, 0, 0.35);
  cairo_rectangle(cairo, 0, 0, width, height);
  if (self->dragging) {
    const ScreenRect r = between(self->pressX, self->pressY, self->pointerX, self->pointerY);
    // Traced backwards by its negative width, so that it cancels the outer rectangle under the
    // winding rule: with left 100 and width 200 it runs from 300 back to 100, and the still shows
    // there undimmed.
    cairo_rectangle(cairo, r.left + r.width, r.top, -r.width, r.height);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cairo);
    cairo_set_source_rgb(cairo, 1, 0.3, 0.1);
    cairo_set_line_width(cairo, 1);
    // Half a pixel outside the rectangle, the line fills one whole pixel and covers nothing of
    // what will be picked.
    cairo_rectangle(cairo, r.left - 0.5, r.top - 0.5, r.width + 1, r.height + 1);
    cairo_stroke(cairo);
  } else {
    cairo_fill(cairo);
  }
  return TRUE;
}

gboolean PickerWindow::onPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<PickerWindow*>(data);
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
  self->dragging = true;
  // The pointer starts at the press, so a redraw before the first motion shows an empty rectangle
  // and not one reaching to where the last drag ended.
  self->pressX = self->pointerX = static_cast<int>(event->x);
  self->pressY = self->pointerY = static_cast<int>(event->y);
  return TRUE;
}

gboolean PickerWindow::onMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<PickerWindow*>(data);
  if (!self->dragging) return FALSE;
  self->pointerX = static_cast<int>(event->x);
  self->pointerY = static_cast<int>(event->y);
  // The rectangle is drawn by onDraw from the press and the pointer, so a motion needs only to
  // store the point and ask for a redraw.
  gtk_widget_queue_draw(widget);
  return TRUE;
}

gboolean PickerWindow::onRelease(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<PickerWindow*>(data);
  if (event->button != 1 || !self->dragging) return FALSE;
  self->dragging = false;
  const OutputSize monitor = self->backend->outputSize();
  // Uses the release's own point, which may lie beyond the last motion. pickedArea gets the canvas
  // size and the output size because the drag is measured in the one and the area is wanted in the
  // other.
  const ScreenRect rect = pickedArea(self->pressX, self->pressY, static_cast<int>(event->x), static_cast<int>(event->y),
                                     gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget),
                                     monitor.width, monitor.height);
  gtk_widget_queue_draw(widget);
  // An empty result, as from a drag too small to count, leaves the picker open for another try;
  // the redraw has already removed the rectangle.
  if (!isEmpty(rect)) self->picked(rect);
  return TRUE;
}

gboolean PickerWindow::onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<PickerWindow*>(data);
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  // Escape keeps the area there is; with none yet, there is nothing to do.
  if (isEmpty(self->area))
    self->close();
  else
    self->picked(self->area);
  return TRUE;
}

bool PickerWindow::chooseFile(const std::string& lastfn, RecordOptions& options, std::string* chosen) {
  return chooseRecordingFile(*this, lastfn, options, chosen);
}

void PickerWindow::showProblem(const std::string& message, ProblemKind kind) {
  std::cerr << "vistrel: " << message << std::endl;
  // The dialog belongs to the small window, and the message goes in through "%s" so that a percent
  // sign in it stays plain text.
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(controls), GTK_DIALOG_MODAL,
                                             kind == ProblemKind::NotStarted ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Vistrel");
  // Run through dialogs, so that close() can see it and dismiss it. It is destroyed here once it
  // has been answered.
  runDialog(dialog);
  gtk_widget_destroy(dialog);
}

void PickerWindow::showNotice(const std::string& sentence) { std::cerr << "vistrel: " << sentence << std::endl; }

// The window lies outside the area already; while recording the area stays.
void PickerWindow::enterRecordingLook() { gtk_widget_set_sensitive(areaButton, FALSE); }

void PickerWindow::leaveRecordingLook() {
  // Lets showPicker open again and makes the next recording start the backend anew, with whatever
  // area is picked by then.
  grabbingArea = false;
  gtk_widget_set_sensitive(areaButton, TRUE);
}

void PickerWindow::setTitle(const std::string& title) { bar.setTitle(title); }

void PickerWindow::setStatusText(const std::string& text) { bar.setStatusText(text); }

void PickerWindow::showControls(const RecorderControls& shown) {
  bar.show(shown);
  // The bar does not hold the Area button, so its state is set here: whenever Stop can be pressed,
  // the area cannot be changed.
  gtk_widget_set_sensitive(areaButton, !shown.stopEnabled);
}

void PickerWindow::runInsertDialog(RecordingRun& run) { vistrel::runInsertDialog(*this, run); }

int PickerWindow::runDialog(GtkWidget* dialog) { return dialogs.run(dialog); }

void PickerWindow::startTick() {
  tick.start(CaptureTickMs, [this] {
    // A dialog run from inside a tick keeps the main loop going, and the timer could fire again;
    // this keeps ticks from nesting.
    if (closed || controller.inTick()) return;
    if (grabbingArea) {
      const std::string problem = backend->serviceEvents();
      if (!problem.empty() && problem != shownGrabProblem) showNotice(problem);
      // Also stored when empty, so a problem that clears and returns is told again. grabFrame
      // shares this memory for its start failures.
      shownGrabProblem = problem;
    }
    controller.tick();
  });
}

void PickerWindow::stopTick() { tick.stop(); }

bool PickerWindow::grabFrame(PixelBitmap& frame, bool) {
  // No press marks: Wayland shows the pointer's buttons only to the client
  // under the pointer.
  if (!grabbingArea) {
    // The backend is started on the first frame of a recording. If that fails the flag stays false
    // and the next call tries again, but the notice is repeated only when its wording changes.
    const std::string problem = backend->startGrabbing(area, CaptureOverlays{true, false});
    if (!problem.empty()) {
      if (problem != shownGrabProblem) showNotice(problem);
      shownGrabProblem = problem;
      return false;
    }
    grabbingArea = true;
  }
  return backend->grabber().grabFrame(frame);
}

// Wraps after about 49.7 days in 32 bits; unsigned differences stay right across the wrap.
std::uint32_t PickerWindow::now() const { return monotonicMilliseconds(); }

}  // namespace vistrel
