// The recorder's window on a Wayland compositor without the layer shell
// (GNOME's mutter): no client may place a see-through frame there, so the
// area is picked instead. A still of the monitor, taken through the
// desktop's portal, is shown full screen and the user drags a rectangle over
// it; a small window then shows the status and the buttons, and what lies in
// the rectangle is recorded through the same portal cast. It is the
// recording controller's view.
//
// No pause key here: the button pauses (the controller says so once).
// User-interface thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "gtk/dialog_owner.h"
#include "gtk/modal_dialogs.h"
#include "gtk/tick_timer.h"
#include "recording/capture_backend.h"
#include "recording/recording_controller.h"
#include "recording/screen_rect.h"
#include "recording/settings_store.h"
#include "wayland/gui/recorder_bar.h"

namespace vistrel {

class PickerWindow final : public RecorderView, public DialogOwner {
 public:
  // settings must outlive the window; backend is the portal's cast of the
  // monitor, already open.
  PickerWindow(const SettingsStore& settings, std::unique_ptr<CaptureBackend> backend);
  ~PickerWindow() override;
  PickerWindow(const PickerWindow&) = delete;
  PickerWindow& operator=(const PickerWindow&) = delete;

  // Takes the still, shows the picker and starts the controller.
  void open();
  // The Close button, a signal, Escape on the first picker: a recording is
  // stopped and its file finished first, then the settings are saved and
  // the main loop left.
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
  CaptureSize captureSize() const override { return CaptureSize{area.width, area.height}; }
  std::uint32_t now() const override;

  // DialogOwner.
  GtkWindow* ownerWindow() const override { return GTK_WINDOW(controls); }
  int runDialog(GtkWidget* dialog) override;

 private:
  void buildControls();
  void buildPicker();
  // A still of the whole monitor for the picker (none when the cast gives
  // no picture: the picker is then plain).
  void takeStill();
  void showPicker();
  void picked(const ScreenRect& rect);
  // With VISTREL_FRAME_GEOMETRY set, a line on standard output for scripts
  // and the end-to-end tests.
  void publish(const std::string& line);

  static gboolean onDraw(GtkWidget* widget, cairo_t* cairo, gpointer self);
  static gboolean onPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean onMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean onRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean onKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean onMapped(GtkWidget* widget, GdkEvent* event, gpointer self);

  const SettingsStore& settings;
  std::unique_ptr<CaptureBackend> backend;
  RecordingController controller;
  TickTimer tick;

  GtkWidget* picker = nullptr;
  GtkWidget* controls = nullptr;
  RecorderBar bar;
  GtkWidget* areaButton = nullptr;
  cairo_surface_t* still = nullptr;

  // The area recorded, in the monitor's logical coordinates; empty until
  // the first pick.
  ScreenRect area;
  // The cast is of the area (not of the whole monitor, for the still).
  bool grabbingArea = false;
  bool closed = false;
  ModalDialogs dialogs;
  std::string shownGrabProblem;

  // The drag on the picker, in its coordinates.
  bool dragging = false;
  int pressX = 0, pressY = 0, pointerX = 0, pointerY = 0;
};

}  // namespace vistrel
