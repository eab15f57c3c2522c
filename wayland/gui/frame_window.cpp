// FrameWindow: the layer surface and its bar, the drags that move and pull
// it by its margins and size, the input region that lets the hole's clicks
// through, and the view's operations, each a few GTK calls.
#include "wayland/gui/frame_window.h"

#include <gtk-layer-shell.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "gtk/insert_dialog.h"
#include "gtk/save_chooser.h"
#include "recording/window_placement.h"

namespace vistrel {

namespace {

// The period handed to the tick timer: about 33 rounds a second at the most, since a round that
// finds the window closed or the controller still in its last tick does nothing.
constexpr int CaptureTickMs = 30;
// The hole of a frame the settings do not place.
constexpr ScreenRect DefaultHole{100, 100, 640, 480};

// The caller owns the region returned and must destroy it. Cutting the hole out of the whole
// rectangle leaves the border and the bar taking input. When the hole is empty nothing is cut, and
// the whole surface takes the clicks.
cairo_region_t* frameInputRegion(int width, int height) {
  const cairo_rectangle_int_t whole{0, 0, width, height};
  cairo_region_t* region = cairo_region_create_rectangle(&whole);
  // holeOf keeps the origin of the rectangle it is given: a frame at 0, 0 gives the hole in the
  // surface's coordinates, as here and in onDraw, while place gives it on the output, as the
  // grabber needs it.
  const ScreenRect hole = holeOf(ScreenRect{0, 0, width, height});
  if (!isEmpty(hole)) {
    const cairo_rectangle_int_t inside{hole.left, hole.top, hole.width, hole.height};
    cairo_region_subtract_rectangle(region, &inside);
  }
  return region;
}

}  // namespace

// Builds no widget; window stays null until open() calls build(). The controller receives this
// window before tick, bar and dialogs, declared after it, are constructed, so its constructor must
// not call back into the view.
FrameWindow::FrameWindow(const SettingsStore& settings, std::unique_ptr<WaylandConnection> connection,
                         WaylandOutput& output)
    : settings(settings),
      connection(std::move(connection)),
      output(output),
      controller(*this, settings, memoryFrameBitmaps()) {}

FrameWindow::~FrameWindow() {
  // The timer goes first, because its callback uses the grabber and the controller. The grabber
  // goes next, while the connection it was made with still exists. The window is null if open()
  // was never called.
  tick.stop();
  grabber.reset();
  if (window != nullptr) gtk_widget_destroy(window);
}

void FrameWindow::build() {
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Vistrel");
  // Has to come before the window is realized, because the layer shell must give the surface its
  // role when it is created. The show at the end of build() is what realizes it.
  gtk_layer_init_for_window(GTK_WINDOW(window));
  gtk_layer_set_namespace(GTK_WINDOW(window), "vistrel");
  gtk_layer_set_layer(GTK_WINDOW(window), GTK_LAYER_SHELL_LAYER_OVERLAY);
  // Anchored to the left and top edges alone, the surface keeps its own size and its two margins
  // act as its x and y on the output. applyPlace relies on this.
  gtk_layer_set_anchor(GTK_WINDOW(window), GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  gtk_layer_set_anchor(GTK_WINDOW(window), GTK_LAYER_SHELL_EDGE_TOP, TRUE);
  // With -1 the compositor does not push the surface aside for panels that reserve space, so the
  // margins count from the output's true edges and place stays equal to the position on screen.
  gtk_layer_set_exclusive_zone(GTK_WINDOW(window), -1);
  gtk_layer_set_keyboard_interactivity(GTK_WINDOW(window), FALSE);
  // See-through: an alpha channel, and everything drawn by onDraw.
  GdkScreen* screen = gtk_widget_get_screen(window);
  // The visual can be set only before the window is realized. On a screen without an alpha visual
  // the default one stays.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);

  // The event box has an input-only window of its own, so it catches presses on the border and on
  // the bar's empty parts while drawing nothing. The buttons still get their own clicks, as their
  // windows lie above it.
  GtkWidget* events = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(events), FALSE);
  gtk_widget_add_events(events, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  gtk_container_add(GTK_CONTAINER(window), events);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(events), column);
  // An empty widget that takes all the spare height, which keeps the row of controls at the bottom
  // of the frame whatever its size.
  GtkWidget* space = gtk_drawing_area_new();
  gtk_widget_set_vexpand(space, TRUE);
  gtk_box_pack_start(GTK_BOX(column), space, TRUE, TRUE, 0);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_size_request(row, -1, FrameBarHeight - 4);
  gtk_widget_set_margin_start(row, FrameBorder);
  gtk_widget_set_margin_end(row, FrameBorder);
  gtk_widget_set_margin_bottom(row, 2);
  bar.recordButton = gtk_button_new_with_label("Record...");
  bar.stopButton = gtk_button_new_with_label("Stop");
  bar.insertButton = gtk_button_new_with_label("Insert");
  bar.closeButton = gtk_button_new_with_label("Close");
  bar.titleLabel = gtk_label_new("");
  bar.statusLabel = gtk_label_new("");
  // An ellipsized label can shrink below its text. Without this a long status or title would raise
  // the window's minimum width, and the surface would grow wider than place says.
  gtk_label_set_ellipsize(GTK_LABEL(bar.statusLabel), PANGO_ELLIPSIZE_END);
  gtk_label_set_ellipsize(GTK_LABEL(bar.titleLabel), PANGO_ELLIPSIZE_END);
  gtk_widget_set_hexpand(bar.statusLabel, TRUE);
  gtk_box_pack_start(GTK_BOX(row), bar.recordButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), bar.stopButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), bar.insertButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), bar.titleLabel, FALSE, FALSE, 4);
  gtk_box_pack_start(GTK_BOX(row), bar.statusLabel, TRUE, TRUE, 4);
  gtk_box_pack_end(GTK_BOX(row), bar.closeButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);

  g_signal_connect(window, "draw", G_CALLBACK(onDraw), this);
  g_signal_connect(window, "size-allocate", G_CALLBACK(onSizeAllocate), this);
  g_signal_connect(events, "button-press-event", G_CALLBACK(onPress), this);
  g_signal_connect(events, "motion-notify-event", G_CALLBACK(onMotion), this);
  g_signal_connect(events, "button-release-event", G_CALLBACK(onRelease), this);
  g_signal_connect(bar.recordButton, "clicked", G_CALLBACK(onRecord), this);
  g_signal_connect(bar.stopButton, "clicked", G_CALLBACK(onStop), this);
  g_signal_connect(bar.insertButton, "clicked", G_CALLBACK(onInsert), this);
  g_signal_connect(bar.closeButton, "clicked", G_CALLBACK(onClose), this);
  // Returning TRUE keeps GTK from destroying the window itself; close() decides whether the
  // program ends, and the destructor destroys the window.
  g_signal_connect_swapped(window, "delete-event", G_CALLBACK(+[](FrameWindow* self) {
                             self->close();
                             return TRUE;
                           }),
                           this);
  gtk_widget_show_all(window);
  // Must follow show_all, which would show the Insert button again.
  gtk_widget_hide(bar.insertButton);
  // The geometry is told once the surface with its input region has been
  // committed: after GDK's own handler of the frame's end.
  g_signal_connect_swapped(gtk_widget_get_frame_clock(window), "after-paint",
                           G_CALLBACK(+[](FrameWindow* self) { self->publishGeometry(); }), this);
}

void FrameWindow::open() {
  RecordingRun& run = controller.run();
  run.lastfn = loadLastFile(settings);
  loadSettings(settings, run);

  // The default is set first and stands unless a usable placement is found. The settings store
  // edges and place holds a size: a stored left of 100 and right of 760 make a width of 660.
  place = placeAround(DefaultHole);
  WindowPlacement stored;
  if (loadWindowPlacement(settings, &stored)) {
    const ScreenRect wanted{stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top};
    const ScreenRect hole = holeOf(wanted);
    if (hole.width >= MinimumHoleSide && hole.height >= MinimumHoleSide) place = wanted;
  }
  // On the output as far as it fits: a drag by the bar by nothing does it.
  place = draggedPlace(place, FramePart::Bar, 0, 0, output.logicalWidth, output.logicalHeight);
  // place must have its final value by now: showing the window allocates its size, and that
  // handler reads place for the input region. The controller is opened last, once the widgets its
  // view calls touch exist.
  build();
  applyPlace();
  controller.open();
}

void FrameWindow::close() {
  if (closed) return;
  // During a tick or under a dialog the controller is still on the call stack, so nothing is torn
  // down here. The innermost dialog is dismissed and closed stays false, which lets a later call
  // go through.
  if (controller.inTick() || dialogs.anyOpen()) {
    dialogs.dismissInnermost();
    return;
  }
  // Set before the controller is asked to finish, so that a timer round or a second close arriving
  // meanwhile returns at once.
  closed = true;
  controller.requestClose();
  const WindowPlacement placement{place.left, place.top, place.left + place.width, place.top + place.height};
  // A failed save is only reported. The shutdown below goes on, or an unwritable settings file
  // would keep the window from closing.
  if (!saveSettings(settings, placement, controller.run())) {
    std::cerr << "vistrel: the settings could not be saved." << std::endl;
  }
  controller.shutdown();
  gtk_widget_hide(window);
  gtk_main_quit();
}

// Carries place to everything that depends on it: margins, size, the running screen copy and the
// input region. Whoever changes place after build() must call this, or the picture, the clicks and
// the recorded area drift apart.
void FrameWindow::applyPlace() {
  gtk_layer_set_margin(GTK_WINDOW(window), GTK_LAYER_SHELL_EDGE_LEFT, place.left);
  gtk_layer_set_margin(GTK_WINDOW(window), GTK_LAYER_SHELL_EDGE_TOP, place.top);
  // The request is the window's minimum size, and a resize cannot go below it. It therefore has to
  // be lowered before the resize when the frame shrinks.
  gtk_widget_set_size_request(window, place.width, place.height);
  gtk_window_resize(GTK_WINDOW(window), place.width, place.height);
  if (grabber) {
    const ScreenRect hole = holeOf(place);
    // Only the position is passed on. The size needs no update because onPress refuses every part
    // but the bar while the recording look is on.
    grabber->moveTo(hole.left, hole.top);
  }
  updateInputRegion();
}

void FrameWindow::updateInputRegion() {
  GdkWindow* surface = gtk_widget_get_window(window);
  // There is no surface before the window is realized. The size allocation and applyPlace call
  // this again later, so returning loses nothing.
  if (surface == nullptr) return;
  cairo_region_t* region = frameInputRegion(place.width, place.height);
  gdk_window_input_shape_combine_region(surface, region, 0, 0);
  cairo_region_destroy(region);
}

void FrameWindow::publishGeometry() {
  if (std::getenv("VISTREL_FRAME_GEOMETRY") == nullptr || window == nullptr) return;
  auto centre = [this](GtkWidget* button) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(button, &allocation);
    int x = 0, y = 0;
    // Takes the middle of the button into the window's coordinates; adding the frame's place then
    // gives the point on the output. For a button 80 by 30 at 10, 500 in a frame placed at 100,
    // 100, that is 150, 615.
    gtk_widget_translate_coordinates(button, window, allocation.width / 2, allocation.height / 2, &x, &y);
    return std::to_string(place.left + x) + " " + std::to_string(place.top + y);
  };
  const ScreenRect hole = holeOf(place);
  const std::string line =
      "frame " + std::to_string(place.left) + " " + std::to_string(place.top) + " " + std::to_string(place.width) +
      " " + std::to_string(place.height) + " hole " + std::to_string(hole.left) + " " + std::to_string(hole.top) + " " +
      std::to_string(hole.width) + " " + std::to_string(hole.height) + " record " + centre(bar.recordButton) +
      " stop " + centre(bar.stopButton) + " close " + centre(bar.closeButton);
  // This runs after each painted frame, so an unchanged line is dropped here; otherwise every
  // redraw of the status text would print it again.
  if (line == lastGeometry) return;
  lastGeometry = line;
  std::printf("%s\n", line.c_str());
  // Standard output is buffered in blocks when it goes to a pipe, so without the flush a waiting
  // reader would see the line late.
  std::fflush(stdout);
}

gboolean FrameWindow::onDraw(GtkWidget* widget, cairo_t* cairo, gpointer data) {
  auto* self = static_cast<FrameWindow*>(data);
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  const ScreenRect hole = holeOf(ScreenRect{0, 0, width, height});
  // Clear everything to see-through, then the border and the bar.
  cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
  // With the SOURCE operator the paint replaces what is there, alpha included. Under OVER,
  // painting a transparent colour would change nothing and old pixels would remain.
  cairo_set_source_rgba(cairo, 0, 0, 0, 0);
  cairo_paint(cairo);
  cairo_set_source_rgba(cairo, 0.83, 0.83, 0.83, self->recordingLook ? 0.6 : 0.9);
  cairo_rectangle(cairo, 0, 0, width, height);
  // The negative width traces the hole the opposite way round: with left 10 and width 100 it runs
  // from x 110 back to 10. Under the winding rule the two turns cancel to zero inside the hole, so
  // it stays unfilled.
  cairo_rectangle(cairo, hole.left + hole.width, hole.top, -hole.width, hole.height);
  cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cairo);
  // The frame line just outside the hole.
  cairo_set_source_rgba(cairo, 0, 0, 0, 1);
  cairo_set_line_width(cairo, 1);
  // The half pixel puts a line one unit wide exactly on one row of pixels: for a hole starting at
  // 10 the line is centred on 9.5 and covers 9 to 10, so it never enters the recorded area.
  cairo_rectangle(cairo, hole.left - 0.5, hole.top - 0.5, hole.width + 1, hole.height + 1);
  cairo_stroke(cairo);
  // The controls have to blend over the bar; under SOURCE their transparent parts would erase it.
  cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
  // The children (the bar's controls) on top.
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
  if (child != nullptr) gtk_container_propagate_draw(GTK_CONTAINER(widget), child, cairo);
  // TRUE stops GTK's own draw handler, which would draw the children a second time.
  return TRUE;
}

void FrameWindow::onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer data) {
  auto* self = static_cast<FrameWindow*>(data);
  self->updateInputRegion();
}

gboolean FrameWindow::onPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<FrameWindow*>(data);
  // A double click sends an extra event of another type besides its plain presses; that one is
  // ignored, as are the other buttons.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, self->window, static_cast<int>(event->x), static_cast<int>(event->y), &x,
                                   &y);
  const FramePart part = framePartAt(x, y, self->place.width, self->place.height);
  // While recording the frame keeps its size: only the bar moves it.
  if (part == FramePart::Hole || (self->recordingLook && part != FramePart::Bar)) return FALSE;
  self->dragging = true;
  self->dragPart = part;
  // The place at the press stays fixed for the whole drag. Each motion is worked out from it and
  // not from the last step, so a frame held back at a limit follows the pointer again when it
  // returns.
  self->dragStart = self->place;
  self->dragPressX = x;
  self->dragPressY = y;
  return TRUE;
}

gboolean FrameWindow::onMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<FrameWindow*>(data);
  if (!self->dragging) return FALSE;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, self->window, static_cast<int>(event->x), static_cast<int>(event->y), &x,
                                   &y);
  // While the button is held, sway gives the pointer in the coordinates of
  // the surface's place at the press, however far the surface has moved
  // since: the distance from the press is the drag's.
  const int dx = x - self->dragPressX;
  const int dy = y - self->dragPressY;
  const ScreenRect next =
      draggedPlace(self->dragStart, self->dragPart, dx, dy, self->output.logicalWidth, self->output.logicalHeight);
  // Many motions leave the place as it was, for example when the drag is at its limit. Skipping
  // them saves a resize and a new input region each time.
  if (next.left != self->place.left || next.top != self->place.top || next.width != self->place.width ||
      next.height != self->place.height) {
    self->place = next;
    self->applyPlace();
  }
  return TRUE;
}

gboolean FrameWindow::onRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<FrameWindow*>(data);
  if (event->button != 1 || !self->dragging) return FALSE;
  // Nothing is left to apply, because onMotion has already put each new place into effect.
  self->dragging = false;
  return TRUE;
}

void FrameWindow::onRecord(GtkWidget*, gpointer data) { static_cast<FrameWindow*>(data)->controller.pressRecord(); }
void FrameWindow::onStop(GtkWidget*, gpointer data) { static_cast<FrameWindow*>(data)->controller.pressStop(); }
void FrameWindow::onInsert(GtkWidget*, gpointer data) { static_cast<FrameWindow*>(data)->controller.pressInsert(); }
void FrameWindow::onClose(GtkWidget*, gpointer data) { static_cast<FrameWindow*>(data)->close(); }

bool FrameWindow::chooseFile(const std::string& lastfn, RecordOptions& options, std::string* chosen) {
  return chooseRecordingFile(*this, lastfn, options, chosen);
}

void FrameWindow::showProblem(const std::string& message, ProblemKind kind) {
  std::cerr << "vistrel: " << message << std::endl;
  // The message is passed as an argument of "%s", so a percent sign in it is shown as it is and
  // not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_MODAL,
                                             kind == ProblemKind::NotStarted ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Vistrel");
  // Going through runDialog registers the dialog with dialogs, which is how close() learns that
  // one is open and can dismiss it.
  runDialog(dialog);
  gtk_widget_destroy(dialog);
}

void FrameWindow::showNotice(const std::string& sentence) { std::cerr << "vistrel: " << sentence << std::endl; }

// A layer surface is above the windows already; while recording, the border
// no longer resizes and is drawn lighter.
void FrameWindow::enterRecordingLook() {
  // onPress reads this flag to refuse the border, and onDraw reads it to choose the fill's alpha,
  // hence the redraw.
  recordingLook = true;
  gtk_widget_queue_draw(window);
}

void FrameWindow::leaveRecordingLook() {
  recordingLook = false;
  // Between recordings the frame may be resized. Dropping the grabber makes the next grabFrame
  // build a new one for the hole as it is then.
  grabber.reset();
  gtk_widget_queue_draw(window);
}

void FrameWindow::setTitle(const std::string& title) { bar.setTitle(title); }

void FrameWindow::setStatusText(const std::string& text) { bar.setStatusText(text); }

void FrameWindow::showControls(const RecorderControls& controls) { bar.show(controls); }

void FrameWindow::runInsertDialog(RecordingRun& run) { vistrel::runInsertDialog(*this, run); }

int FrameWindow::runDialog(GtkWidget* dialog) { return dialogs.run(dialog); }

void FrameWindow::startTick() {
  tick.start(CaptureTickMs, [this] {
    // A dialog opened from within a tick runs the main loop, which can fire the timer again; the
    // check keeps a second tick from starting inside the first.
    if (closed || controller.inTick()) return;
    if (grabber) {
      const std::string problem = grabber->service();
      if (!problem.empty() && problem != shownGrabProblem) showNotice(problem);
      // Stored even when empty: a lasting problem is told once, and the same problem is told again
      // if it went away in between.
      shownGrabProblem = problem;
    }
    controller.tick();
  });
}

void FrameWindow::stopTick() { tick.stop(); }

bool FrameWindow::grabFrame(PixelBitmap& frame, bool) {
  // No press marks: Wayland shows the pointer's buttons only to the client
  // under the pointer. The compositor draws the cursor into the copy.
  if (!grabber) {
    const ScreenRect hole = holeOf(place);
    // Made on the first frame asked for, with the hole's place at that moment; applyPlace moves it
    // from then on. If it fails to start it is dropped, so the next call tries afresh.
    grabber = std::make_unique<ScreencopyGrabber>(*connection, output, hole, true);
    const std::string problem = grabber->start();
    if (!problem.empty()) {
      showNotice("cannot record " + output.name + ": " + problem + ".");
      grabber.reset();
      return false;
    }
  }
  return grabber->grabFrame(frame);
}

CaptureSize FrameWindow::captureSize() const {
  const ScreenRect hole = holeOf(place);
  return CaptureSize{hole.width, hole.height};
}

// The count is 32 bits wide and wraps after about 49.7 days, so times should be compared by
// unsigned difference.
std::uint32_t FrameWindow::now() const { return monotonicMilliseconds(); }

}  // namespace vistrel
