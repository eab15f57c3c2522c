// The recording commands: the run's operations with the window changes
// around them, and the timer tick.
#include "x11/gui/recording_commands.h"

#include <iostream>
#include <string>

#include "recording/window_texts.h"
#include "x11/gui/insert_dialog.h"
#include "x11/gui/save_chooser.h"

// After the core's headers: Xlib's macros would break their enumerations.
#include <X11/Xlib.h>

namespace vistrel {

namespace {

bool pauseHotkeyEnabled(const MainWindow& window) { return (window.run.options.prefs & RecordPrefs::PauseHotkey) != 0; }

// The recording window: above the other windows and without the window
// manager's frame (_NET_WM_STATE_ABOVE and _MOTIF_WM_HINTS, which GDK sets),
// with the capture frame where it was.
void enterRecordingWindow(MainWindow& window) {
  window.saveFrameRect();
  gtk_window_set_keep_above(GTK_WINDOW(window.window), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(window.window), FALSE);
  window.beginFrameRestore();
}

void leaveRecordingWindow(MainWindow& window) {
  window.saveFrameRect();
  gtk_window_set_keep_above(GTK_WINDOW(window.window), FALSE);
  gtk_window_set_decorated(GTK_WINDOW(window.window), TRUE);
  window.beginFrameRestore();
}

void releaseHotKey(MainWindow& window) {
  window.hotKey.release();
  window.hotKeyTaken = false;
}

// Stops the recording and reports, in one message, earlier (why it had to
// stop, when it had to) and what ending the run found.
void stopAndReport(MainWindow& window, const RunProblem& earlier) {
  if (window.run.state == RecorderState::Stopped) return;
  gtk_widget_hide(window.control(BarControl::Insert));
  const RunProblem ending = endRecording(window);
  window.publishGeometry();
  window.refreshTitle();
  window.refreshStatus();
  releaseHotKey(window);
  if (earlier.any || ending.any) window.showProblem(joinProblems(earlier, ending), GTK_MESSAGE_WARNING);
}

ScreenPoint captureAreaOrigin(const MainWindow& window) {
  const RootRect frame = window.captureFrameRect();
  // The frame line itself is not captured.
  return ScreenPoint{frame.left + 1, frame.top + 1};
}

}  // namespace

void pressRecordButton(MainWindow& window) {
  switch (window.run.state) {
    case RecorderState::Stopped:
      startRecording(window);
      break;
    case RecorderState::Recording:
      pauseRecording(window);
      break;
    case RecorderState::Paused:
      resumeRecording(window);
      break;
  }
}

void startRecording(MainWindow& window) {
  RecordingRun& run = window.run;
  if (run.state != RecorderState::Stopped) return;
  std::string chosen;
  if (!chooseRecordingFile(window, &chosen)) return;
  if (chosen.size() > RecordingRun::MaxPathBytes) {
    // The settings keep no more of it, and a path cut short names another
    // file: refuse it before anything is written.
    window.showProblem("Vistrel cannot record into \"" + chosen + "\": the path is longer than " +
                           std::to_string(RecordingRun::MaxPathBytes) + " bytes.",
                       GTK_MESSAGE_ERROR);
    return;
  }

  run.lastfn = chosen;
  window.settings.writeText(SettingsKey::LastFile, run.lastfn);
  const CaptureSize size = window.captureSize();
  const RunProblem problem = run.start(size.width, size.height, monotonicMilliseconds());
  if (problem.any) {
    window.showProblem(problem.message, GTK_MESSAGE_ERROR);
    return;
  }
  GrabOverlays overlays;
  overlays.pressRings = (run.options.prefs & RecordPrefs::MousePress) != 0;
  window.grabber = std::make_unique<X11FrameGrabber>(
      window.display, [&window] { return captureAreaOrigin(window); }, overlays);
  // Another client holding the key does not stop the recording; the status
  // line says so.
  if (pauseHotkeyEnabled(window)) window.hotKeyTaken = !window.hotKey.grab();
  if (window.hotKeyTaken)
    std::cerr << "vistrel: " << HotKeyTakenNote << "; the recording goes on without it." << std::endl;
  enterRecordingWindow(window);
  window.setButtonText(BarControl::Record, recordButtonText(window.run.state));
  gtk_widget_set_sensitive(window.control(BarControl::Stop), TRUE);
  window.refreshTitle();
  window.refreshStatus();
  window.refreshLayout();
}

void pauseRecording(MainWindow& window) {
  if (window.run.state != RecorderState::Recording) return;
  window.run.pause(monotonicMilliseconds());
  gtk_widget_show(window.control(BarControl::Insert));
  gtk_widget_hide(window.control(BarControl::StatusLine));
  window.setButtonText(BarControl::Record, recordButtonText(window.run.state));
  window.refreshTitle();
  window.refreshStatus();
  window.publishGeometry();
}

void resumeRecording(MainWindow& window) {
  if (window.run.state != RecorderState::Paused) return;
  window.run.resume(monotonicMilliseconds());
  gtk_widget_show(window.control(BarControl::StatusLine));
  gtk_widget_hide(window.control(BarControl::Insert));
  window.setButtonText(BarControl::Record, recordButtonText(window.run.state));
  window.refreshTitle();
  window.refreshStatus();
  window.publishGeometry();
}

RunProblem endRecording(MainWindow& window) {
  window.setButtonText(BarControl::Record, recordButtonText(RecorderState::Stopped));
  gtk_widget_set_sensitive(window.control(BarControl::Stop), FALSE);
  if (window.run.state != RecorderState::Stopped) leaveRecordingWindow(window);
  const RunProblem problem = window.run.end(monotonicMilliseconds());
  window.grabber.reset();
  window.refreshLayout();
  return problem;
}

void stopRecording(MainWindow& window) { stopAndReport(window, RunProblem()); }

void insertTextFrames(MainWindow& window) {
  RecordingRun& run = window.run;
  if (run.state != RecorderState::Paused) return;
  // Without a snapshot (memory short) the dialog opens all the same; its
  // Insert then does nothing.
  run.takePauseSnapshot();
  runInsertDialog(window);
  run.insertDialogClosed(monotonicMilliseconds());
}

void captureTick(MainWindow& window) {
  // A message dialog shown below runs a nested main loop in which the timer
  // keeps firing; those ticks are dropped.
  if (window.inTick || window.closed) return;
  window.inTick = true;
  window.continueFrameRestore();
  RecordingRun& run = window.run;
  const std::uint32_t now = monotonicMilliseconds();
  TickOutcome outcome;
  if (window.grabber) {
    outcome = run.captureTick(now, *window.grabber);
  } else {
    // Stopped: only the countdown and status clock move.
    struct NoGrab final : FrameGrabber {
      bool grabFrame(PixelBitmap&) override { return false; }
    } nothing;
    outcome = run.captureTick(now, nothing);
  }
  if (outcome.titleChanged) window.refreshTitle();
  if (outcome.statusDue) window.refreshStatus();
  if (outcome.outputFailed) {
    stopAndReport(window, run.outputProblem());
  } else if (outcome.stopNow) {
    stopRecording(window);
  }
  window.inTick = false;
  window.closeIfRequested();
}

bool handleRecorderEvent(MainWindow& window, const XEvent& event) {
  if (window.grabber && window.grabber->handleEvent(event)) return true;
  if (event.type == KeyPress && window.hotKey.held() && window.hotKey.matches(event)) {
    if (pauseHotkeyEnabled(window) && window.run.state != RecorderState::Stopped) pressRecordButton(window);
    return true;
  }
  return false;
}

}  // namespace vistrel
