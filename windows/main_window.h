// The main window: a resizable dialog whose inside is a hole (the capture
// area) outlined by a black frame, with the frame-rate and size boxes, the
// status line and the buttons along the bottom. MainWindow holds the one
// recording run of the program and the window state that the dialog's
// message handling, the recording commands, the timer and the insert dialog
// share. Windows only; user-interface thread only.
#pragma once

#include <windows.h>

#include <string>

#include "recording/recording_run.h"
#include "windows/settings_file.h"
#include "windows/support/dialog_resizer.h"

namespace vistrel {

struct CaptureSize {
  int width = 0;
  int height = 0;
};

class MainWindow {
 public:
  // settings must outlive the window.
  MainWindow(HINSTANCE instance, const SettingsFile& settings);

  HINSTANCE instance;
  const SettingsFile& settings;
  RecordingRun run;

  HWND mainWindow = nullptr;  // the dialog, from initialisation to destruction
  POINT dragOrigin = {};      // cursor position at the last drag step
  int updatingFields = 0;     // above 0: the program is writing the boxes itself
  LONG_PTR savedStyle = 0;    // the style before the sizing border was removed
  RECT savedFrameRect = {};   // the capture frame kept across a border change
  DialogResizer resizer;
  bool inTick = false;  // a tick is running (a message box in it runs a nested loop)

  // The screen rectangle of the capture frame control.
  RECT captureFrameRect() const;
  // The size of the area inside the frame line; 318 x 238 when the frame
  // cannot be measured.
  CaptureSize captureSize() const;
  void saveFrameRect();
  // Moves and sizes the window so that the capture frame lies on
  // savedFrameRect again (after a border change), without activating it.
  void restoreFrameRect();

  void refreshTitle();
  void refreshStatus();
  void refreshLayout();
  // The window region: the whole window minus the capture area.
  void rebuildRegion();

  HWND control(int id) const { return GetDlgItem(mainWindow, id); }
};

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
