// The window's share of the recording commands: MainWindow's operations as
// the recording controller's view, each a few Win32 calls.
#include "windows/main_window.h"

#include <mmsystem.h>

#include <string>

#include "recording/recording_files.h"
#include "system/clock.h"
#include "windows/insert_dialog.h"
#include "windows/record_options_panel.h"
#include "windows/resources/resource_ids.h"
#include "windows/screen_grabber.h"
#include "windows/support/save_file_chooser.h"

namespace vistrel {

namespace {

constexpr char MessageCaption[] = "Vistrel";
constexpr UINT CaptureTimerPeriodMs = 30;

// The chooser's result buffer: a path of up to 2047 bytes.
constexpr int ChosenPathBytes = 2048;

// Keeps the window where it is on the screen while the z-order and the
// frame change.
constexpr UINT BorderChangeFlags = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

}  // namespace

void showProblem(HWND owner, const std::string& message, UINT icon) {
  const std::wstring text = windowTextFromUtf8(message);
  const std::wstring caption = windowTextFromUtf8(MessageCaption);
  MessageBoxW(owner, text.c_str(), caption.c_str(), icon | MB_OK);
}

bool MainWindow::chooseFile(const std::string& lastfn, RecordOptions& options, std::string* chosen) {
  const FileTypeList types = buildFileTypeList(lastfn);
  char result[ChosenPathBytes] = {};
  SaveFileRequest request;
  request.owner = mainWindow;
  request.title = "Choose file for recording";
  request.filter = types.filter.c_str();
  request.defaultExtension = types.defaultExtension.c_str();
  request.keepCurrentDirectory = false;
  request.result = result;
  request.resultSize = ChosenPathBytes;
  request.instance = instance;
  request.panelTemplate = MAKEINTRESOURCEA(IDD_RECORD_OPTIONS);
  request.panelProc = recordOptionsPanelProc;
  // A copy of lastfn: the request points into it while the chooser runs.
  const std::string initialFile = lastfn;
  request.initialFile = initialFile.c_str();
  setRecordOptionsPanelTarget(&options);
  const bool confirmed = chooseSaveFile(request);
  setRecordOptionsPanelTarget(nullptr);
  if (!confirmed) return false;
  *chosen = result;
  return true;
}

void MainWindow::showProblem(const std::string& message, ProblemKind kind) {
  vistrel::showProblem(mainWindow, message, kind == ProblemKind::NotStarted ? MB_ICONERROR : MB_ICONWARNING);
}

// The status line carries the sentence; a program without a console has
// nowhere else to say it without covering the capture area.
void MainWindow::showNotice(const std::string&) {}

// The recording window: no sizing border, above other windows, with the
// capture frame where it was.
void MainWindow::enterRecordingLook() {
  saveFrameRect();
  savedStyle = GetWindowLongPtrW(mainWindow, GWL_STYLE);
  SetWindowLongPtrW(mainWindow, GWL_STYLE, savedStyle & ~static_cast<LONG_PTR>(WS_THICKFRAME));
  SetWindowPos(mainWindow, HWND_TOPMOST, 0, 0, 0, 0, BorderChangeFlags);
  restoreFrameRect();
}

void MainWindow::leaveRecordingLook() {
  saveFrameRect();
  SetWindowLongPtrW(mainWindow, GWL_STYLE, savedStyle);
  SetWindowPos(mainWindow, HWND_NOTOPMOST, 0, 0, 0, 0, BorderChangeFlags);
  restoreFrameRect();
}

void MainWindow::setTitle(const std::string& title) { setWindowTextIfChanged(mainWindow, title); }

void MainWindow::setStatusText(const std::string& text) { setWindowTextIfChanged(control(IDC_STATUS), text); }

void MainWindow::showControls(const RecorderControls& controls) {
  shownControls = controls;
  SetDlgItemTextA(mainWindow, IDC_RECORD, controls.recordText);
  EnableWindow(control(IDC_STOP), controls.stopEnabled ? TRUE : FALSE);
  ShowWindow(control(IDC_INSERT), controls.insertShown ? SW_SHOWNA : SW_HIDE);
  refreshLayout();
}

void MainWindow::runInsertDialog(RecordingRun& paused) { vistrel::runInsertDialog(instance, mainWindow, paused); }

// The system refuses a key another program has registered.
PauseKeyGrab MainWindow::grabPauseKey() {
  return RegisterHotKey(mainWindow, PauseHotkeyId, PauseHotkeyModifiers, PauseHotkeyKey) != FALSE
             ? PauseKeyGrab::Held
             : PauseKeyGrab::TakenByAnotherProgram;
}

void MainWindow::releasePauseKey() { UnregisterHotKey(mainWindow, PauseHotkeyId); }

void MainWindow::startTick() { SetTimer(mainWindow, CaptureTimerId, CaptureTimerPeriodMs, nullptr); }

void MainWindow::stopTick() { KillTimer(mainWindow, CaptureTimerId); }

bool MainWindow::grabFrame(PixelBitmap& frame, bool pressMarks) {
  ScreenGrabber grabber(control(IDC_CAPTURE_FRAME), pressMarks ? PressMarks::On : PressMarks::Off);
  return grabber.grabFrame(frame);
}

std::uint32_t MainWindow::now() const { return monotonicMilliseconds(); }

}  // namespace vistrel
