// Test helpers: drive a modal dialog of this process from a second thread,
// the way a user would, while the save-file chooser runs on a thread of its
// own and sits in the dialog's loop.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "windows/resources/resource_ids.h"
#include "tests/windows/support/find_descendant.h"
#include "windows/support/save_file_chooser.h"

namespace vistrel {

// Polls until find answers a window or thirty seconds pass: generous, as
// a loaded machine makes Wine slow to build a dialog.
inline HWND waitFor(const std::function<HWND()>& find) {
  const ULONGLONG deadline = GetTickCount64() + 30000;
  do {
    if (HWND window = find()) return window;
    Sleep(20);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

// The first Edit anywhere below root, or null.
inline HWND findEdit(HWND root) {
  HWND found = nullptr;
  EnumChildWindows(
      root,
      [](HWND window, LPARAM parameter) -> BOOL {
        wchar_t className[16];
        if (GetClassNameW(window, className, 16) == 0 || lstrcmpiW(className, L"Edit") != 0) return TRUE;
        *reinterpret_cast<HWND*>(parameter) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The edit box of the file name: the Edit inside the combo box 0x47c (a
// ComboBoxEx holding a ComboBox holding the Edit) where the dialog has one,
// else the plain Edit 0x480.
inline HWND fileNameEdit(HWND dialog) {
  if (HWND combo = findDescendant(dialog, 0x47c)) {
    if (HWND edit = findEdit(combo)) return edit;
  }
  return findDescendant(dialog, 0x480);
}

inline std::wstring windowText(HWND window) {
  wchar_t text[4096] = {};
  GetWindowTextW(window, text, 4096);
  return text;
}

// Starts a thread that waits for the top-level window with this title (each
// test uses its own, so other dialogs on the display do not matter) and
// then runs action on it. The destructor joins the thread.
class DialogDriver {
 public:
  DialogDriver(std::wstring title, std::function<void(HWND dialog)> action)
      : thread_([this, title = std::move(title), action = std::move(action)] {
          HWND dialog = waitFor([&] { return FindWindowW(nullptr, title.c_str()); });
          if (dialog == nullptr) return;
          found_ = true;
          action(dialog);
        }) {}
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;
  ~DialogDriver() { thread_.join(); }

  bool found() const { return found_; }

  // Types name into the file name box and presses Save. A dialog that is
  // still setting itself up may reset the box or miss the press, so both are
  // repeated until the dialog closes.
  static void typeAndConfirm(HWND dialog, const std::wstring& name) {
    repeatUntilClosed(dialog, [&] {
      if (HWND edit = fileNameEdit(dialog)) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
  }

  // Presses Save without typing, keeping the proposed name.
  static void confirm(HWND dialog) {
    repeatUntilClosed(dialog, [&] { PostMessageW(dialog, WM_COMMAND, IDOK, 0); });
  }

  static void cancel(HWND dialog) {
    repeatUntilClosed(dialog, [&] { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
  }

  static void repeatUntilClosed(HWND dialog, const std::function<void()>& press) {
    for (int attempt = 0; attempt < 10 && IsWindow(dialog); ++attempt) {
      press();
      for (int wait = 0; wait < 50 && IsWindow(dialog); ++wait) Sleep(20);
    }
  }

 private:
  std::atomic<bool> found_{false};
  std::thread thread_;
};

// A chooser request as the tests make them: the given title, folder,
// filter, default extension and result buffer, and the record options panel
// run by panelProc (no panel when panelProc is null).
inline SaveFileRequest chooserTestRequest(const char* title, const char* folder, const char* filter,
                                          const char* extension, char* result, int resultSize, DLGPROC panelProc) {
  SaveFileRequest request;
  request.title = title;
  request.initialFolder = folder;
  request.filter = filter;
  request.defaultExtension = extension;
  request.result = result;
  request.resultSize = resultSize;
  if (panelProc != nullptr) {
    request.instance = GetModuleHandleW(nullptr);
    request.panelTemplate = MAKEINTRESOURCEA(IDD_RECORD_OPTIONS);
    request.panelProc = panelProc;
  }
  return request;
}

enum class DialogKind { Classic, Shell };

// Runs the chooser on a thread of its own: a thread that once showed the
// shell dialog may keep COM initialised, which would turn a later classic
// test into a shell one. For the shell kind the thread initialises COM first,
// so the shell item dialog is used.
inline bool chooseOnNewThread(const SaveFileRequest& request, DialogKind kind) {
  bool chosen = false;
  std::thread thread([&] {
    const bool com = kind == DialogKind::Shell && SUCCEEDED(CoInitialize(nullptr));
    chosen = chooseSaveFile(request);
    if (com) CoUninitialize();
  });
  thread.join();
  return chosen;
}

}  // namespace vistrel
