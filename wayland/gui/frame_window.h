// The recorder's window on a Wayland compositor with the layer shell (sway,
// KDE, Hyprland): a GTK 3 surface on the overlay layer, placed by its
// margins on one output, see-through inside its border and click-through
// there (its input region is the border and the bar), dragged by its bar
// and pulled by its border. What lies in its hole is recorded through the
// compositor's screen copy, at the hole's place, which the window knows
// because it sets it. It is the recording controller's view.
//
// Wayland gives no client a key for the whole screen, so there is no pause
// key here: the bar's button pauses, as SIGUSR1 does for vistrel record.
// User-interface thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "gtk/dialog_owner.h"
#include "gtk/modal_dialogs.h"
#include "gtk/tick_timer.h"
#include "recording/recording_controller.h"
#include "recording/screen_rect.h"
#include "recording/settings_store.h"
#include "wayland/gui/frame_geometry.h"
#include "wayland/gui/recorder_bar.h"
#include "wayland/platform/screencopy_grabber.h"
#include "wayland/platform/wayland_connection.h"

namespace vistrel {

class FrameWindow final : public RecorderView, public DialogOwner {
 public:
  // settings must outlive the window; connection is the window's own
  // connection to the compositor for the screen copy (GTK keeps another).
  FrameWindow(const SettingsStore& settings, std::unique_ptr<WaylandConnection> connection, WaylandOutput& output);
  ~FrameWindow() override;
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  // Places the frame where the settings had it (or at a default place),
  // shows it and starts the controller.
  void open();
  // The Close button, a signal: a recording is stopped and its file
  // finished first, then the settings are saved and the main loop left.
  void close();

  // RecorderView.
  bool chooseFile(const std::string& lastfn, RecordOptions& options, std::string* chosen) override;
  void showProblem(const std::string& message, ProblemKind kind) override;
  void showNotice(const std::string& sentence) override;
  void enterRecordingLook() override;
  void leaveRecordingLook() override;
  void setTitle(const std::string& title) override;
  void setStatusText(const std::string& text) override;
  void showControls(const RecorderControls& controls) override;
  void runInsertDialog(RecordingRun& run) override;
  PauseKeyGrab grabPauseKey() override { return PauseKeyGrab::Unavailable; }
  void releasePauseKey() override {}
  void startTick() override;
  void stopTick() override;
  bool grabFrame(PixelBitmap& frame, bool pressMarks) override;
  CaptureSize captureSize() const override;
  std::uint32_t now() const override;

  // DialogOwner.
  GtkWindow* ownerWindow() const override { return GTK_WINDOW(window); }
  int runDialog(GtkWidget* dialog) override;

 private:
  void build();
  void applyPlace();
  void updateInputRegion();
  // With VISTREL_FRAME_GEOMETRY set, one line on standard output each time
  // the frame or its buttons move: for scripts and the end-to-end tests,
  // since no other client can find a surface's controls.
  void publishGeometry();

  static gboolean onDraw(GtkWidget* widget, cairo_t* cairo, gpointer self);
  static gboolean onPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean onMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean onRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void onSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  static void onRecord(GtkWidget* widget, gpointer self);
  static void onStop(GtkWidget* widget, gpointer self);
  static void onInsert(GtkWidget* widget, gpointer self);
  static void onClose(GtkWidget* widget, gpointer self);

  const SettingsStore& settings;
  std::unique_ptr<WaylandConnection> connection;
  WaylandOutput& output;
  RecordingController controller;
  std::unique_ptr<ScreencopyGrabber> grabber;
  TickTimer tick;

  GtkWidget* window = nullptr;
  RecorderBar bar;

  // The surface's place on the output, in its logical coordinates.
  ScreenRect place;
  bool recordingLook = false;
  bool closed = false;
  ModalDialogs dialogs;
  std::string lastGeometry;
  // What the screen copy last said was wrong, said once.
  std::string shownGrabProblem;

  // A drag: the part pressed, the place then, and the press in the
  // surface's coordinates.
  bool dragging = false;
  FramePart dragPart = FramePart::Hole;
  ScreenRect dragStart;
  int dragPressX = 0;
  int dragPressY = 0;
};

// The program with the Wayland window: what "vistrel" without arguments
// runs in a Wayland session. Answers the exit status; -1, before anything
// of GTK is set up, when there is no compositor or it has no layer shell or
// no screen copy, so that the caller can start the X11 window under
// XWayland instead.
int runWaylandWindowProgram(int argc, char** argv);

}  // namespace vistrel
