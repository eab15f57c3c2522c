// The main window: a resizable dialog whose inside is a hole (the capture
// area) outlined by a black frame, with the frame-rate and size boxes, the
// status line and the buttons along the bottom. MainWindow is the recording
// controller's view: it holds the controller (with the program's one
// recording run) and the window state that the dialog's message handling,
// the view's operations, the timer and the insert dialog share. Windows
// only; user-interface thread only.
#pragma once

#include <windows.h>

#include <string>

#include "recording/recording_controller.h"
#include "windows/settings_file.h"
#include "windows/support/dialog_resizer.h"

namespace vistrel {

// The pause hot key, Ctrl+Alt+P, registered while a recording runs when the
// options ask for it.
constexpr int PauseHotkeyId = 1001;
constexpr UINT PauseHotkeyModifiers = MOD_CONTROL | MOD_ALT;
constexpr UINT PauseHotkeyKey = 'P';

// Timer 1 calls the controller's tick.
constexpr UINT_PTR CaptureTimerId = 1;

class MainWindow final : public RecorderView {
 public:
  // settings must outlive the window.
  MainWindow(HINSTANCE instance, const SettingsFile& settings);

  HINSTANCE instance;
  const SettingsFile& settings;
  RecordingController controller;
  RecordingRun& run;  // the controller's

  HWND mainWindow = nullptr;  // the dialog, from initialisation to destruction
  POINT dragOrigin = {};      // cursor position at the last drag step
  int updatingFields = 0;     // above 0: the program is writing the boxes itself
  LONG_PTR savedStyle = 0;    // the style before the sizing border was removed
  RECT savedFrameRect = {};   // the capture frame kept across a border change
  DialogResizer resizer;
  // What the controller last asked the controls to show.
  RecorderControls shownControls;

  // The screen rectangle of the capture frame control.
  RECT captureFrameRect() const;
  // The size of the area inside the frame line; 318 x 238 when the frame
  // cannot be measured.
  CaptureSize captureSize() const override;
  void saveFrameRect();
  // Moves and sizes the window so that the capture frame lies on
  // savedFrameRect again (after a border change), without activating it.
  void restoreFrameRect();

  void refreshLayout();
  // The window region: the whole window minus the capture area.
  void rebuildRegion();

  HWND control(int id) const { return GetDlgItem(mainWindow, id); }

  // The controller's view (see RecorderView).
  bool chooseFile(const std::string& lastfn, RecordOptions& options, std::string* chosen) override;
  void showProblem(const std::string& message, ProblemKind kind) override;
  void showNotice(const std::string& sentence) override;
  void enterRecordingLook() override;
  void leaveRecordingLook() override;
  void setTitle(const std::string& title) override;
  void setStatusText(const std::string& text) override;
  void showControls(const RecorderControls& controls) override;
  void runInsertDialog(RecordingRun& run) override;
  PauseKeyGrab grabPauseKey() override;
  void releasePauseKey() override;
  void startTick() override;
  void stopTick() override;
  bool grabFrame(PixelBitmap& frame, bool pressMarks) override;
  std::uint32_t now() const override;
};

// A message box with the program's caption.
void showProblem(HWND owner, const std::string& message, UINT icon);

// The dialog procedure of template IDD_MAIN_WINDOW; the MainWindow comes as
// the dialog's creation parameter.
INT_PTR CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// UTF-8 text as UTF-16 for window texts and message boxes. Text cut inside a
// character shows a replacement character there instead of being read in
// another code page.
std::wstring windowTextFromUtf8(const std::string& text);

// Sets a window's text from UTF-8 only when it differs from what it shows,
// so that refreshing does not flicker.
void setWindowTextIfChanged(HWND window, const std::string& text);

}  // namespace vistrel
