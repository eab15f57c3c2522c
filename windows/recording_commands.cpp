// The recording commands: the run's operations with the window changes
// around them, and the timer tick.
#include "windows/recording_commands.h"

#include <mmsystem.h>

#include <string>

#include "windows/insert_dialog.h"
#include "windows/record_options_panel.h"
#include "recording/recording_files.h"
#include "recording/window_texts.h"
#include "system/clock.h"
#include "windows/screen_grabber.h"
#include "windows/resources/resource_ids.h"
#include "windows/support/save_file_chooser.h"

namespace vistrel {

namespace {

constexpr char MessageCaption[] = "Vistrel";

// The chooser's result buffer: a path of up to 2047 bytes.
constexpr int ChosenPathBytes = 2048;

// Keeps the window where it is on the screen while the z-order and the
// frame change.
constexpr UINT BorderChangeFlags = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

bool pauseHotkeyEnabled(const MainWindow& window) { return (window.run.options.prefs & RecordPrefs::PauseHotkey) != 0; }

void setButtonText(MainWindow& window, int id, const char* text) { SetDlgItemTextA(window.mainWindow, id, text); }

// The recording window: no sizing border, above other windows, with the
// capture frame where it was.
void enterRecordingWindow(MainWindow& window) {
  window.saveFrameRect();
  window.savedStyle = GetWindowLongPtrW(window.mainWindow, GWL_STYLE);
  SetWindowLongPtrW(window.mainWindow, GWL_STYLE, window.savedStyle & ~static_cast<LONG_PTR>(WS_THICKFRAME));
  SetWindowPos(window.mainWindow, HWND_TOPMOST, 0, 0, 0, 0, BorderChangeFlags);
  window.restoreFrameRect();
}

void leaveRecordingWindow(MainWindow& window) {
  window.saveFrameRect();
  SetWindowLongPtrW(window.mainWindow, GWL_STYLE, window.savedStyle);
  SetWindowPos(window.mainWindow, HWND_NOTOPMOST, 0, 0, 0, 0, BorderChangeFlags);
  window.restoreFrameRect();
}

// Stops the recording and reports, in one message, earlier (why it had to
// stop, when it had to) and what ending the run found.
void stopAndReport(MainWindow& window, const RunProblem& earlier) {
  if (window.run.state == RecorderState::Stopped) return;
  ShowWindow(window.control(IDC_INSERT), SW_HIDE);
  const RunProblem ending = endRecording(window);
  window.refreshTitle();
  window.refreshStatus();
  if (pauseHotkeyEnabled(window)) UnregisterHotKey(window.mainWindow, PauseHotkeyId);
  if (earlier.any || ending.any) showProblem(window.mainWindow, joinProblems(earlier, ending), MB_ICONWARNING);
}

}  // namespace

void showProblem(HWND owner, const std::string& message, UINT icon) {
  const std::wstring text = windowTextFromUtf8(message);
  const std::wstring caption = windowTextFromUtf8(MessageCaption);
  MessageBoxW(owner, text.c_str(), caption.c_str(), icon | MB_OK);
}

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
  const FileTypeList types = buildFileTypeList(run.lastfn);
  char chosen[ChosenPathBytes] = {};
  SaveFileRequest request;
  request.owner = window.mainWindow;
  request.title = "Choose file for recording";
  request.filter = types.filter.c_str();
  request.defaultExtension = types.defaultExtension.c_str();
  request.keepCurrentDirectory = false;
  request.result = chosen;
  request.resultSize = ChosenPathBytes;
  request.instance = window.instance;
  request.panelTemplate = MAKEINTRESOURCEA(IDD_RECORD_OPTIONS);
  request.panelProc = recordOptionsPanelProc;
  // A copy of lastfn: the request points into it while the chooser runs.
  const std::string initialFile = run.lastfn;
  request.initialFile = initialFile.c_str();
  setRecordOptionsPanelTarget(&run.options);
  const bool confirmed = chooseSaveFile(request);
  setRecordOptionsPanelTarget(nullptr);
  if (!confirmed) return;

  run.lastfn = chosen;
  window.settings.writeText(SettingsKey::LastFile, run.lastfn);
  const CaptureSize size = window.captureSize();
  const RunProblem problem = run.start(size.width, size.height, monotonicMilliseconds());
  if (problem.any) {
    showProblem(window.mainWindow, problem.message, MB_ICONERROR);
    return;
  }
  if (pauseHotkeyEnabled(window)) {
    RegisterHotKey(window.mainWindow, PauseHotkeyId, PauseHotkeyModifiers, PauseHotkeyKey);
  }
  enterRecordingWindow(window);
  setButtonText(window, IDC_RECORD, recordButtonText(window.run.state));
  EnableWindow(window.control(IDC_STOP), TRUE);
  window.refreshTitle();
  window.refreshStatus();
  window.refreshLayout();
}

void pauseRecording(MainWindow& window) {
  if (window.run.state != RecorderState::Recording) return;
  window.run.pause(monotonicMilliseconds());
  ShowWindow(window.control(IDC_INSERT), SW_SHOWNA);
  ShowWindow(window.control(IDC_STATUS), SW_HIDE);
  setButtonText(window, IDC_RECORD, recordButtonText(window.run.state));
  window.refreshTitle();
  window.refreshStatus();
}

void resumeRecording(MainWindow& window) {
  if (window.run.state != RecorderState::Paused) return;
  window.run.resume(monotonicMilliseconds());
  ShowWindow(window.control(IDC_STATUS), SW_SHOWNA);
  ShowWindow(window.control(IDC_INSERT), SW_HIDE);
  setButtonText(window, IDC_RECORD, recordButtonText(window.run.state));
  window.refreshTitle();
  window.refreshStatus();
}

RunProblem endRecording(MainWindow& window) {
  setButtonText(window, IDC_RECORD, recordButtonText(RecorderState::Stopped));
  EnableWindow(window.control(IDC_STOP), FALSE);
  if (window.run.state != RecorderState::Stopped) leaveRecordingWindow(window);
  const RunProblem problem = window.run.end();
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
  runInsertDialog(window.instance, window.mainWindow, run);
  run.insertDialogClosed(monotonicMilliseconds());
}

void captureTick(MainWindow& window) {
  // A message box shown below runs a nested message loop in which the timer
  // keeps firing; those ticks are dropped.
  if (window.inTick) return;
  window.inTick = true;
  RecordingRun& run = window.run;
  const std::uint32_t now = monotonicMilliseconds();
  const PressMarks marks = (run.options.prefs & RecordPrefs::MousePress) != 0 ? PressMarks::On : PressMarks::Off;
  ScreenGrabber grabber(window.control(IDC_CAPTURE_FRAME), marks);
  const TickOutcome outcome = run.captureTick(now, grabber);
  if (outcome.titleChanged) window.refreshTitle();
  if (outcome.statusDue) window.refreshStatus();
  if (outcome.outputFailed) {
    stopAndReport(window, run.outputProblem());
  } else if (outcome.stopNow) {
    stopRecording(window);
  }
  window.inTick = false;
}

}  // namespace vistrel
