// The save-file chooser: the system's save dialog with one of the program's
// dialog templates as an extra panel. Windows only; user-interface thread
// only, and only one chooser may be open at a time.
#pragma once

#include <windows.h>

namespace vistrel {

// Arguments of chooseSaveFile. Every string is UTF-8 and optional unless
// stated; the pointers must stay valid during the call.
struct SaveFileRequest {
  HWND owner = nullptr;
  const char* title = nullptr;
  const char* initialFolder = nullptr;  // the current directory when absent
  const char* initialFile = nullptr;    // proposed name or path
  // Pairs of description and pattern, each NUL-terminated, the list ended by
  // an empty string.
  const char* filter = nullptr;
  const char* defaultExtension = nullptr;  // without the period
  bool keepCurrentDirectory = false;       // restore the current directory afterwards
  char* result = nullptr;                  // receives the chosen path; required
  int resultSize = 0;                      // bytes of result, terminator included
  // The panel: shown only when all three are given.
  HINSTANCE instance = nullptr;
  LPCSTR panelTemplate = nullptr;
  DLGPROC panelProc = nullptr;
};

// Shows the shell item save dialog when COM can create it on this thread,
// else the classic one. True when the user chose a file: the path is then in
// result (cut to fit; empty when the system gave no file-system path). False
// when cancelled or failed, with result unchanged. The panel procedure gets
// its WM_DESTROY before this returns.
bool chooseSaveFile(const SaveFileRequest& request);

}  // namespace vistrel
