// The chosen-path guard: the classic dialog's window is subclassed, and an OK
// (the Save button or Enter) is answered here when its path is too long.
#include "windows/support/chosen_path_guard.h"

#include <commdlg.h>

#include <memory>
#include <new>

namespace vistrel {

namespace {

// One dialog at a time, as the chooser allows.
struct Guard {
  // Null while no dialog is guarded, so it also serves as the installed flag.
  WNDPROC previous = nullptr;
  // Counted in UTF-16 units without the terminator; a path of exactly this length passes.
  int limitUnits = 0;
  std::wstring defaultExtension;
  std::wstring caption;
} guard;

bool isFullPath(const std::wstring& path) {
  const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  const bool network = path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
  return drive || network;
}

// A text the dialog answers for a CDM_ message: the size it needs comes
// first, then the text.
std::wstring dialogText(HWND dialog, UINT message) {
  wchar_t probe[2] = {};
  // The answer counts the terminator and is negative on failure. A text of at most one character
  // already fits in the probe, so it needs no second message.
  const LRESULT units = SendMessageW(dialog, message, 2, reinterpret_cast<LPARAM>(probe));
  if (units <= 0) return std::wstring();
  if (units <= 2) return probe;
  std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[static_cast<std::size_t>(units) + 1]);
  if (!text) return std::wstring();
  text[0] = 0;
  SendMessageW(dialog, message, static_cast<WPARAM>(units) + 1, reinterpret_cast<LPARAM>(text.get()));
  return text.get();
}

bool refuseLongPath(HWND dialog) {
  const std::wstring typed = dialogText(dialog, CDM_GETSPEC);
  // With nothing typed, or no text obtained, the dialog handles the OK itself.
  if (typed.empty()) return false;
  const std::wstring path =
      pathTheDialogWouldChoose(dialogText(dialog, CDM_GETFOLDERPATH), typed, guard.defaultExtension);
  if (path.size() <= static_cast<std::size_t>(guard.limitUnits)) return false;
  const std::wstring message = L"This path is too long: it has " + std::to_wstring(path.size()) +
                               L" characters, and this dialog takes at most " + std::to_wstring(guard.limitUnits) +
                               L". Choose a shorter folder or file name.";
  MessageBoxW(dialog, message.c_str(), guard.caption.c_str(), MB_OK | MB_ICONWARNING);
  return true;
}

LRESULT CALLBACK guardedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Copied first because WM_NCDESTROY clears the field below, while the final call still needs the
  // procedure.
  const WNDPROC previous = guard.previous;
  // Returning here keeps the OK from the dialog's own procedure, so the chooser stays open for
  // another name.
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && refuseLongPath(dialog)) return 0;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    guard.previous = nullptr;
  }
  return CallWindowProcW(previous, dialog, message, wParam, lParam);
}

}  // namespace

std::wstring pathTheDialogWouldChoose(const std::wstring& folder, const std::wstring& typed,
                                      const std::wstring& defaultExtension) {
  // The condition groups as (full path or no folder): either one takes the typed text alone.
  std::wstring path = isFullPath(typed) || folder.empty() ? typed : folder + L"\\" + typed;
  // With no buffer the answer is the size including the terminator; the second call answers the
  // length without it, so success means written < units. On failure the joined path stays as it
  // was.
  const DWORD units = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (units > 0) {
    std::wstring full(units, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), units, full.data(), nullptr);
    if (written > 0 && written < units) {
      full.resize(written);
      path = full;
    }
  }
  // A dot counts only after the last separator: in C:\a.b\file the dot is at 4 and the separator
  // at 6, so gif gives C:\a.b\file.gif.
  const std::size_t nameStart = path.find_last_of(L"\\/");
  const std::size_t dot = path.rfind(L'.');
  const bool hasExtension = dot != std::wstring::npos && (nameStart == std::wstring::npos || dot > nameStart);
  if (!hasExtension && !defaultExtension.empty()) path += L"." + defaultExtension;
  return path;
}

void guardChosenPathLength(HWND dialog, int limitUnits, const std::wstring& defaultExtension,
                           const std::wstring& caption) {
  // A second call while a dialog is guarded changes nothing, so the saved procedure is never
  // replaced by guardedDialogProc itself.
  if (dialog == nullptr || guard.previous != nullptr) return;
  guard.limitUnits = limitUnits;
  guard.defaultExtension = defaultExtension;
  guard.caption = caption;
  guard.previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(guardedDialogProc)));
}

}  // namespace vistrel
