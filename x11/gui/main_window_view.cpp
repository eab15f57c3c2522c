// The window's share of the recording commands: MainWindow's operations as
// the recording controller's view, each a few GTK or Xlib calls.
#include <iostream>
#include <string>

#include "gtk/insert_dialog.h"
#include "gtk/save_chooser.h"
#include "x11/gui/main_window.h"

namespace vistrel {

namespace {

constexpr int CaptureTickMs = 30;

}  // namespace

bool MainWindow::chooseFile(const std::string& lastfn, RecordOptions& options, std::string* chosen) {
  return chooseRecordingFile(*this, lastfn, options, chosen);
}

void MainWindow::showProblem(const std::string& message, ProblemKind kind) {
  showProblem(message, kind == ProblemKind::NotStarted ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING);
}

void MainWindow::showNotice(const std::string& sentence) { std::cerr << "vistrel: " << sentence << std::endl; }

// The recording window: above the other windows and without the window
// manager's frame (_NET_WM_STATE_ABOVE and _MOTIF_WM_HINTS, which GDK sets),
// with the capture frame where it was.
void MainWindow::enterRecordingLook() {
  saveFrameRect();
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  beginFrameRestore();
}

void MainWindow::leaveRecordingLook() {
  grabber.reset();
  saveFrameRect();
  gtk_window_set_keep_above(GTK_WINDOW(window), FALSE);
  gtk_window_set_decorated(GTK_WINDOW(window), TRUE);
  beginFrameRestore();
}

void MainWindow::setTitle(const std::string& title) { setWindowTitleIfChanged(window, title); }

void MainWindow::setStatusText(const std::string& text) {
  setLabelTextIfChanged(control(BarControl::StatusLine), text);
}

void MainWindow::showControls(const RecorderControls& controls) {
  shownControls = controls;
  gtk_button_set_label(GTK_BUTTON(control(BarControl::Record)), controls.recordText);
  gtk_widget_set_sensitive(control(BarControl::Stop), controls.stopEnabled);
  gtk_widget_set_visible(control(BarControl::Insert), controls.insertShown);
  refreshLayout();
}

void MainWindow::runInsertDialog(RecordingRun& run) { vistrel::runInsertDialog(*this, run); }

// X answers BadAccess when another client holds any of the key's
// combinations.
PauseKeyGrab MainWindow::grabPauseKey() {
  return hotKey.grab() ? PauseKeyGrab::Held : PauseKeyGrab::TakenByAnotherProgram;
}

void MainWindow::releasePauseKey() { hotKey.release(); }

void MainWindow::startTick() {
  tick.start(CaptureTickMs, [this] {
    // A message dialog shown by a tick runs a nested main loop in which the
    // timer keeps firing; the controller drops those ticks, and the window
    // is left alone meanwhile.
    if (closed || controller.inTick()) return;
    continueFrameRestore();
    controller.tick();
    closeIfRequested();
  });
}

void MainWindow::stopTick() { tick.stop(); }

bool MainWindow::grabFrame(PixelBitmap& frame, bool pressMarks) {
  if (!grabber) {
    GrabOverlays overlays;
    overlays.pressRings = pressMarks;
    grabber = std::make_unique<X11FrameGrabber>(
        display,
        [this] {
          const RootRect line = captureFrameRect();
          // The frame line itself is not captured.
          return ScreenPoint{line.left + 1, line.top + 1};
        },
        overlays);
  }
  return grabber->grabFrame(frame);
}

std::uint32_t MainWindow::now() const { return monotonicMilliseconds(); }

}  // namespace vistrel
