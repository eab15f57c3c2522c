// MainWindow's widgets and geometry, and the parts of it that follow the
// run: the title, the status line, which controls show, the window's shape
// and the stored rectangle.
#include "x11/gui/main_window.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <utility>

#include "recording/box_reading.h"
#include "recording/window_texts.h"
#include "x11/gui/window_shape.h"
#include "x11/platform/screen_grab.h"

// After the core's headers: Xlib's macros would break their enumerations.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

namespace vistrel {

namespace {

// The capture size of a window not yet configured: that of a 320 x 240 frame.
constexpr CaptureSize UnconfiguredCaptureSize = {318, 238};

// The window's size before the settings place it: the Windows dialog's.
constexpr int DefaultWindowWidth = 826;
constexpr int DefaultWindowHeight = 544;

// X windows are at most this large on either side.
constexpr int LargestWindowSide = 32767;

constexpr char GeometryProperty[] = "_VISTREL_GEOMETRY";

// The bar's controls as the geometry property names them.
constexpr const char* ControlNames[BarControlCount] = {"maxfps-label", "maxfps", "size-label", "width",  "times-label",
                                                       "height",       "status", "insert",     "record", "stop"};

// Entries and buttons as tall as the bar needs and no taller: the theme's
// own are made for touch.
constexpr char CompactStyle[] =
    "entry { min-height: 0; padding-top: 1px; padding-bottom: 1px; }\n"
    "button { min-height: 0; padding: 1px 8px; }\n";

std::size_t at(BarControl control) { return static_cast<std::size_t>(control); }

int naturalWidth(GtkWidget* widget) {
  int minimum = 0;
  int natural = 0;
  gtk_widget_get_preferred_width(widget, &minimum, &natural);
  return std::max(minimum, natural);
}

int naturalHeight(GtkWidget* widget) {
  int minimum = 0;
  int natural = 0;
  gtk_widget_get_preferred_height(widget, &minimum, &natural);
  return std::max(minimum, natural);
}

gboolean placeChild(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* allocation, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  const MainWindowLayout layout =
      layoutMainWindow(gtk_widget_get_allocated_width(GTK_WIDGET(overlay)),
                       gtk_widget_get_allocated_height(GTK_WIDGET(overlay)), window->measures);
  for (std::size_t index = 0; index < BarControlCount; ++index) {
    if (window->controls[index] != child) continue;
    const WindowRect& rect = layout.controls[index];
    *allocation = GdkRectangle{rect.left, rect.top, std::max(rect.width(), 1), std::max(rect.height(), 1)};
    return TRUE;
  }
  return FALSE;
}

gboolean drawFrameLine(GtkWidget*, cairo_t* cairo, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  const WindowRect frame = window->layout().frame;
  if (frame.empty()) return FALSE;
  // A one-pixel line on the frame's outermost pixels; the hole inside it is
  // cut out of the window by its shape.
  cairo_set_source_rgb(cairo, 0, 0, 0);
  cairo_set_line_width(cairo, 1.0);
  cairo_rectangle(cairo, frame.left + 0.5, frame.top + 0.5, frame.width() - 1.0, frame.height() - 1.0);
  cairo_stroke(cairo);
  return FALSE;
}

void compact(GtkWidget* widget, GtkCssProvider* style) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkWidget* makeNumberBox(int characters) {
  GtkWidget* box = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(box), characters);
  gtk_entry_set_max_length(GTK_ENTRY(box), static_cast<gint>(NumberBoxBytes));
  return box;
}

}  // namespace

void setLabelTextIfChanged(GtkWidget* label, const std::string& text) {
  if (text != gtk_label_get_text(GTK_LABEL(label))) gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

void setWindowTitleIfChanged(GtkWidget* window, const std::string& title) {
  const char* shown = gtk_window_get_title(GTK_WINDOW(window));
  if (shown == nullptr || title != shown) gtk_window_set_title(GTK_WINDOW(window), title.c_str());
}

MainWindow::MainWindow(const SettingsStore& settingsStore, std::string path, Display* xDisplay)
    : settings(settingsStore),
      settingsPath(std::move(path)),
      display(xDisplay),
      // Frames in shared segments, which the grab fills without a copy.
      controller(*this, settingsStore,
                 [xDisplay](int width, int height) { return makeSharedFrameBitmap(xDisplay, width, height); }),
      run(controller.run()),
      hotKey(xDisplay) {
  build();
}

MainWindow::~MainWindow() {
  tick.stop();
  if (window != nullptr) gtk_widget_destroy(window);
}

void MainWindow::build() {
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), titleText(run, monotonicMilliseconds()).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), DefaultWindowWidth, DefaultWindowHeight);
  GdkGeometry hints = {};
  hints.min_width = MinimumWindowWidth;
  hints.min_height = MinimumWindowHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // Positions are the window's own, not its frame's: a window manager that
  // honours this keeps the window where it is when the frame comes or goes.
  gtk_window_set_gravity(GTK_WINDOW(window), GDK_GRAVITY_STATIC);

  overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  canvas = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(overlay), canvas);
  g_signal_connect(canvas, "draw", G_CALLBACK(drawFrameLine), this);

  const GObjectRef<GtkCssProvider> style(gtk_css_provider_new());
  gtk_css_provider_load_from_data(style.get(), CompactStyle, -1, nullptr);

  controls[at(BarControl::MaxFpsLabel)] = gtk_label_new("Max FPS:");
  controls[at(BarControl::MaxFpsBox)] = makeNumberBox(3);
  controls[at(BarControl::SizeLabel)] = gtk_label_new("Size:");
  controls[at(BarControl::WidthBox)] = makeNumberBox(4);
  controls[at(BarControl::TimesLabel)] = gtk_label_new("x");
  controls[at(BarControl::HeightBox)] = makeNumberBox(4);
  // Never seen: the line is hidden while stopped and rewritten before it
  // shows.
  GtkWidget* status = gtk_label_new("Status (i.e. 640x480 x fps 3:21 etc)");
  gtk_label_set_xalign(GTK_LABEL(status), 0.0f);
  gtk_label_set_single_line_mode(GTK_LABEL(status), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(status), PANGO_ELLIPSIZE_END);
  controls[at(BarControl::StatusLine)] = status;
  controls[at(BarControl::Insert)] = gtk_button_new_with_label("Insert...");
  controls[at(BarControl::Record)] = gtk_button_new_with_label(recordButtonText(RecorderState::Stopped));
  controls[at(BarControl::Stop)] = gtk_button_new_with_label("Stop");
  for (GtkWidget* widget : controls) {
    compact(widget, style.get());
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), widget);
    gtk_widget_show(widget);
  }
  g_signal_connect(overlay, "get-child-position", G_CALLBACK(placeChild), this);
  gtk_widget_show(canvas);
  gtk_widget_show(overlay);
  measureBar();
  gtk_widget_hide(control(BarControl::Insert));
}

void MainWindow::measureBar() {
  for (std::size_t index = 0; index < BarControlCount; ++index) measures.widths[index] = naturalWidth(controls[index]);
  // The Record button is as wide as its widest label, so that the buttons
  // do not shift as it changes.
  GtkWidget* record = control(BarControl::Record);
  for (RecorderState state : {RecorderState::Recording, RecorderState::Paused, RecorderState::Stopped}) {
    gtk_button_set_label(GTK_BUTTON(record), recordButtonText(state));
    measures.widths[at(BarControl::Record)] = std::max(measures.widths[at(BarControl::Record)], naturalWidth(record));
  }
  // The status line takes whatever room is left.
  measures.widths[at(BarControl::StatusLine)] = 0;
  int height = 0;
  for (GtkWidget* widget : controls) height = std::max(height, naturalHeight(widget));
  measures.height = height;
}

MainWindowLayout MainWindow::layout() const { return layoutMainWindow(windowWidth, windowHeight, measures); }

RootRect MainWindow::captureFrameRect() const {
  const WindowRect frame = layout().frame;
  int x = 0;
  int y = 0;
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface != nullptr) gdk_window_get_origin(surface, &x, &y);
  return RootRect{x + frame.left, y + frame.top, x + frame.right, y + frame.bottom};
}

CaptureSize MainWindow::captureSize() const {
  if (windowWidth <= 0 || windowHeight <= 0) return UnconfiguredCaptureSize;
  const WindowRect frame = layout().frame;
  return CaptureSize{std::max(frame.width() - 2, 0), std::max(frame.height() - 2, 0)};
}

void MainWindow::saveFrameRect() { savedFrameRect = captureFrameRect(); }

void MainWindow::restoreFrameRect() {
  const RootRect now = captureFrameRect();
  if (now.left == savedFrameRect.left && now.top == savedFrameRect.top) return;
  // The place is asked for as such, not as a step from where the window
  // seems to be: that may be a place asked for but not reached yet.
  const WindowRect inWindow = layout().frame;
  gtk_window_move(GTK_WINDOW(window), savedFrameRect.left - inWindow.left, savedFrameRect.top - inWindow.top);
  lastFrameChange = monotonicMilliseconds();
}

void MainWindow::beginFrameRestore() {
  // A window manager that never changes the frame as asked is given this
  // long before the window is left where it is.
  constexpr std::uint32_t RestoreDeadlineMs = 10000;
  restoringFrame = true;
  lastFrameChange = monotonicMilliseconds();
  restoreDeadline = lastFrameChange + RestoreDeadlineMs;
  frameBeforeChange = currentFrame();
  restoreFrameRect();
}

void MainWindow::continueFrameRestore() {
  if (!restoringFrame) return;
  // The window manager changes the frame some time after it is asked to,
  // and may move the window once more after it has: restoring ends when it
  // has answered the change, the capture frame is back in its place and
  // nothing has moved for a while. A deadline alone would not do: on a
  // loaded machine the answer can come long after, behind a slow stop.
  constexpr std::uint32_t QuietMs = 500;
  restoreFrameRect();
  const std::uint32_t now = monotonicMilliseconds();
  const RootRect here = captureFrameRect();
  const bool inPlace = here.left == savedFrameRect.left && here.top == savedFrameRect.top;
  const bool settled = inPlace && frameChangeAnswered() && now - lastFrameChange >= QuietMs;
  if (settled || static_cast<std::int32_t>(now - restoreDeadline) > 0) restoringFrame = false;
}

std::optional<FrameExtents> MainWindow::currentFrame() const {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface == nullptr) return std::nullopt;
  GdkRectangle outer = {};
  gdk_window_get_frame_extents(surface, &outer);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(surface, &x, &y);
  const FrameExtents frame{x - outer.x, y - outer.y, outer.x + outer.width - (x + windowWidth),
                           outer.y + outer.height - (y + windowHeight)};
  if (frame.left < 0 || frame.top < 0 || frame.right < 0 || frame.bottom < 0) return std::nullopt;
  return frame;
}

bool MainWindow::frameChangeAnswered() const {
  const std::optional<FrameExtents> frame = currentFrame();
  if (!frame) return false;
  // Some window managers keep a thin border on an undecorated window.
  const bool decorated = gtk_window_get_decorated(GTK_WINDOW(window)) != FALSE;
  return *frame != frameBeforeChange || *frame == (decorated ? decoratedFrame : FrameExtents{});
}

void MainWindow::refreshLayout() {
  gtk_widget_set_visible(control(BarControl::StatusLine), shownControls.statusShown);
  const MainWindowLayout now = layout();
  for (BarControl which : FrameRateAndSizeControls) {
    gtk_widget_set_visible(control(which), shownControls.settingsShown && now.controlFits(which));
  }
  if (shownControls.settingsShown) {
    const CaptureSize size = captureSize();
    ++updatingFields;
    for (const auto& [box, value] :
         {std::pair{BarControl::WidthBox, size.width}, {BarControl::HeightBox, size.height}}) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", value);
      if (std::string(gtk_entry_get_text(GTK_ENTRY(control(box)))) != text) {
        gtk_entry_set_text(GTK_ENTRY(control(box)), text);
      }
    }
    --updatingFields;
  }
  publishGeometry();
}

void MainWindow::rebuildShape() {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface == nullptr || windowWidth <= 0) return;
  setWindowShape(display, GDK_WINDOW_XID(surface), windowShape(windowWidth, windowHeight, layout().frame));
}

void MainWindow::publishGeometry() {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface == nullptr || windowWidth <= 0) return;
  int x = 0;
  int y = 0;
  gdk_window_get_origin(surface, &x, &y);
  const MainWindowLayout now = layout();
  const WindowRect area = captureArea(now.frame);
  char line[160];
  std::snprintf(line, sizeof line, "capture %d %d %d %d 1\n", x + area.left, y + area.top, area.width(), area.height());
  std::string text = line;
  for (std::size_t index = 0; index < BarControlCount; ++index) {
    const WindowRect& rect = now.controls[index];
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d\n", ControlNames[index], x + rect.left, y + rect.top,
                  rect.width(), rect.height(), gtk_widget_get_visible(controls[index]) ? 1 : 0);
    text += line;
  }
  const Atom property = XInternAtom(display, GeometryProperty, False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, GDK_WINDOW_XID(surface), property, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

WindowPlacement MainWindow::placement() const {
  // Where the window is meant to be: while the window manager is still
  // changing its frame, the window may stand elsewhere for a moment.
  const RootRect frame = restoringFrame ? savedFrameRect : captureFrameRect();
  const WindowRect inWindow = layout().frame;
  const int x = frame.left - inWindow.left;
  const int y = frame.top - inWindow.top;
  const FrameExtents& border = decoratedFrame;
  return WindowPlacement{x - border.left, y - border.top, x + windowWidth + border.right,
                         y + windowHeight + border.bottom};
}

void MainWindow::reapplyPlacement() {
  // The stored rectangle includes the window manager's frame, which is
  // known only once the window is shown; until then the whole rectangle is
  // given to the window, and it is corrected once the frame is known.
  const auto clientSide = [](long long outer, int frame, int minimum) {
    return static_cast<int>(std::clamp<long long>(outer - frame, minimum, LargestWindowSide));
  };
  const int width = clientSide(static_cast<long long>(pendingPlacement.right) - pendingPlacement.left,
                               decoratedFrame.left + decoratedFrame.right, MinimumWindowWidth);
  const int height = clientSide(static_cast<long long>(pendingPlacement.bottom) - pendingPlacement.top,
                                decoratedFrame.top + decoratedFrame.bottom, MinimumWindowHeight);
  // X positions are 16-bit: a stored position beyond them would wrap to
  // some other place. The window's own position lies inside the frame.
  const auto position = [](long long outer, int frame) {
    return static_cast<int>(std::clamp<long long>(outer + frame, -LargestWindowSide, LargestWindowSide));
  };
  gtk_window_move(GTK_WINDOW(window), position(pendingPlacement.left, decoratedFrame.left),
                  position(pendingPlacement.top, decoratedFrame.top));
  gtk_window_resize(GTK_WINDOW(window), width, height);
}

int MainWindow::runDialog(GtkWidget* dialog) { return dialogs.run(dialog); }

void MainWindow::showProblem(const std::string& message, GtkMessageType type) {
  std::cerr << "vistrel: " << message << std::endl;
  if (problemsToStandardErrorOnly) return;
  GtkWidget* dialog =
      gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Vistrel");
  runDialog(dialog);
  gtk_widget_destroy(dialog);
}

}  // namespace vistrel
