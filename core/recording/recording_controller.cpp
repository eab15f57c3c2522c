// The recorder's command flow: each command runs the recording run's
// operation and asks the view for the window's share of it, in one order
// for every front end. Problems are told once, when the command or the tick
// that found them ends, after the window has left the recording look and
// the pause key is free again.
#include "recording/recording_controller.h"

#include <utility>

#include "recording/run_problems.h"
#include "recording/window_texts.h"

namespace vistrel {

namespace {

// Hands the run's grab to the view, with the press marks the options ask for.
class ViewGrabber final : public FrameGrabber {
 public:
  ViewGrabber(RecorderView& view, bool pressMarks) : view_(view), pressMarks_(pressMarks) {}
  bool grabFrame(PixelBitmap& frame) override { return view_.grabFrame(frame, pressMarks_); }

 private:
  RecorderView& view_;
  bool pressMarks_;
};

}  // namespace

RecordingController::RecordingController(RecorderView& recorderView, const SettingsStore& settingsStore,
                                         FrameBitmapFactory factory)
    : view(recorderView), settings(settingsStore), recording(std::move(factory)) {}

void RecordingController::open() {
  refreshControls();
  refreshTitle();
  view.startTick();
}

void RecordingController::shutdown() {
  // Only a forced end (the session closing) comes here during a recording;
  // the file is still completed, but there is no window left to tell.
  if (recording.state != RecorderState::Stopped) endRecording();
  view.stopTick();
}

void RecordingController::pressRecord() {
  switch (recording.state) {
    case RecorderState::Stopped:
      start();
      break;
    case RecorderState::Recording:
      pause();
      break;
    case RecorderState::Paused:
      resume();
      break;
  }
}

void RecordingController::pressStop() { stopAndReport(RunProblem()); }

void RecordingController::pressInsert() {
  if (recording.state != RecorderState::Paused) return;
  // Without a snapshot (memory short) the dialog opens all the same; its
  // Insert then does nothing.
  recording.takePauseSnapshot();
  view.runInsertDialog(recording);
  recording.insertDialogClosed(view.now());
}

void RecordingController::pauseKeyPressed() {
  if (recording.state == RecorderState::Stopped || !pauseKeyWanted()) return;
  pressRecord();
}

void RecordingController::tick() {
  // A message shown below runs a nested loop in which the timer keeps
  // firing; those ticks are dropped.
  if (ticking) return;
  ticking = true;
  ViewGrabber grabber(view, (recording.options.prefs & RecordPrefs::MousePress) != 0);
  const TickOutcome outcome = recording.captureTick(view.now(), grabber);
  if (outcome.titleChanged) refreshTitle();
  if (outcome.statusDue) refreshStatus();
  if (outcome.outputFailed) {
    stopAndReport(recording.outputProblem());
  } else if (outcome.stopNow) {
    stopAndReport(RunProblem());
  }
  ticking = false;
}

bool RecordingController::requestClose() {
  // Stopping finishes the file first; it may tell of a problem.
  stopAndReport(RunProblem());
  return recording.state == RecorderState::Stopped;
}

void RecordingController::start() {
  std::string chosen;
  if (!view.chooseFile(recording.lastfn, recording.options, &chosen)) return;
  if (chosen.size() > RecordingRun::MaxPathBytes) {
    view.showProblem(pathTooLongProblem(chosen, RecordingRun::MaxPathBytes), ProblemKind::NotStarted);
    return;
  }
  recording.lastfn = chosen;
  settings.writeText(SettingsKey::LastFile, recording.lastfn);
  const CaptureSize size = view.captureSize();
  const RunProblem problem = recording.start(size.width, size.height, view.now());
  if (problem.any) {
    view.showProblem(problem.message, ProblemKind::NotStarted);
    return;
  }
  // A key another program holds does not stop the recording: the button
  // still pauses it, and the status line says so meanwhile.
  if (pauseKeyWanted()) {
    const PauseKeyGrab grab = view.grabPauseKey();
    pauseKeyHeld = grab == PauseKeyGrab::Held;
    if (grab == PauseKeyGrab::TakenByAnotherProgram) pauseKeyNote = pauseKeyTakenNote();
    if (grab == PauseKeyGrab::Unavailable) pauseKeyNote = pauseKeyUnavailableNote();
  }
  view.enterRecordingLook();
  refreshControls();
  refreshTitle();
  refreshStatus();
  if (!pauseKeyNote.empty()) view.showNotice(pauseKeyNote);
}

void RecordingController::pause() {
  recording.pause(view.now());
  refreshControls();
  refreshTitle();
  refreshStatus();
}

void RecordingController::resume() {
  recording.resume(view.now());
  refreshControls();
  refreshTitle();
  refreshStatus();
}

void RecordingController::stopAndReport(const RunProblem& earlier) {
  if (recording.state == RecorderState::Stopped) return;
  const RunProblem ending = endRecording();
  refreshTitle();
  if (earlier.any || ending.any) view.showProblem(joinProblems(earlier, ending), ProblemKind::FileInDoubt);
}

RunProblem RecordingController::endRecording() {
  if (recording.state != RecorderState::Stopped) view.leaveRecordingLook();
  const RunProblem problem = recording.end(view.now());
  if (pauseKeyHeld) view.releasePauseKey();
  pauseKeyHeld = false;
  pauseKeyNote.clear();
  refreshControls();
  return problem;
}

void RecordingController::refreshTitle() { view.setTitle(titleText(recording, view.now())); }

void RecordingController::refreshStatus() {
  // The line is hidden while Stopped and rewritten before it shows again.
  if (recording.state == RecorderState::Stopped) return;
  const CaptureSize size = view.captureSize();
  std::string text = statusText(recording, view.now(), size.width, size.height);
  if (!pauseKeyNote.empty()) text += " - " + pauseKeyNote;
  view.setStatusText(text);
}

void RecordingController::refreshControls() {
  RecorderControls controls;
  controls.recordText = recordButtonText(recording.state);
  controls.stopEnabled = recording.state != RecorderState::Stopped;
  controls.insertShown = recording.state == RecorderState::Paused;
  controls.statusShown = recording.state == RecorderState::Recording;
  controls.settingsShown = recording.state == RecorderState::Stopped;
  view.showControls(controls);
}

bool RecordingController::pauseKeyWanted() const { return (recording.options.prefs & RecordPrefs::PauseHotkey) != 0; }

}  // namespace vistrel
