// The chosen-path guard: the classic dialog's window is subclassed, and an OK
// (the Save button or Enter) is answered here when its path is too long.
#include "windows/support/chosen_path_guard.h"

#include <commdlg.h>

#include <memory>
#include <new>
#include <utility>

namespace vistrel {

namespace {

// One dialog at a time, as the chooser allows.
struct Guard {
  // Doubles as the in-use mark: guardChosenPathLength does nothing while it is set, and
  // WM_NCDESTROY clears it for the next dialog.
  WNDPROC previous = nullptr;
  int limitUnits = 0;
  std::wstring defaultExtension;
  std::wstring caption;
  ChosenPathSource source;
} guard;

// The size tests come first, so a short or empty text is never indexed past its end.
bool isFullPath(const std::wstring& path) {
  const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  const bool network = path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
  return drive || network;
}

// A text the dialog answers for a CDM_ message: the size it needs comes
// first, then the text.
std::wstring dialogText(HWND dialog, UINT message) {
  // Room for one character and the terminator; a larger reported size leads to a second request
  // with a buffer of that size.
  wchar_t probe[2] = {};
  const LRESULT units = SendMessageW(dialog, message, 2, reinterpret_cast<LPARAM>(probe));
  if (units <= 0) return std::wstring();
  if (units <= 2) return probe;
  std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[static_cast<std::size_t>(units) + 1]);
  if (!text) return std::wstring();
  // Terminated beforehand, so a second request that writes nothing yields an empty text instead of
  // uninitialised memory.
  text[0] = 0;
  SendMessageW(dialog, message, static_cast<WPARAM>(units) + 1, reinterpret_cast<LPARAM>(text.get()));
  return text.get();
}

HWND childWithId(HWND window, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  // The enumeration also reaches children of children, and returning FALSE ends it at the first
  // match.
  EnumChildWindows(
      window,
      [](HWND child, LPARAM parameter) -> BOOL {
        auto* s = reinterpret_cast<Search*>(parameter);
        if (GetDlgCtrlID(child) != s->id) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool isEdit(HWND window) {
  wchar_t className[16] = {};
  return GetClassNameW(window, className, 16) > 0 && lstrcmpiW(className, L"Edit") == 0;
}

std::wstring windowText(HWND window) {
  const int units = GetWindowTextLengthW(window);
  if (units <= 0) return std::wstring();
  std::wstring text(static_cast<std::size_t>(units) + 1, L'\0');
  // The reported length may exceed what is copied, so the text is cut to the count actually
  // copied, which also drops the terminator's place.
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), units + 1)));
  return text;
}

bool refuseLongPath(HWND dialog) {
  const std::wstring typed = guard.source.typed ? guard.source.typed(dialog) : std::wstring();
  // With nothing typed there is no path to measure, and the OK goes on to the dialog.
  if (typed.empty()) return false;
  const std::wstring folder = guard.source.folder ? guard.source.folder(dialog) : std::wstring();
  const std::wstring path = pathTheDialogWouldChoose(folder, typed, guard.defaultExtension);
  // A path of exactly the limit passes: with 259, 259 units are accepted and 260 refused.
  if (path.size() <= static_cast<std::size_t>(guard.limitUnits)) return false;
  const std::wstring message = L"This path is too long: it has " + std::to_wstring(path.size()) +
                               L" characters, and this dialog takes at most " + std::to_wstring(guard.limitUnits) +
                               L". Choose a shorter folder or file name.";
  MessageBoxW(dialog, message.c_str(), guard.caption.c_str(), MB_OK | MB_ICONWARNING);
  return true;
}

LRESULT CALLBACK guardedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Copied first because guard.previous may be cleared before the final call, which still needs
  // the procedure.
  const WNDPROC previous = guard.previous;
  // Returning here without calling the previous procedure is what keeps the dialog open.
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && refuseLongPath(dialog)) return 0;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    guard.previous = nullptr;
  }
  return CallWindowProcW(previous, dialog, message, wParam, lParam);
}

}  // namespace

ChosenPathSource classicDialogPathSource() {
  return ChosenPathSource{[](HWND dialog) { return dialogText(dialog, CDM_GETSPEC); },
                          [](HWND dialog) { return dialogText(dialog, CDM_GETFOLDERPATH); }};
}

std::wstring fileNameBoxText(HWND dialog) {
  // A combo box without an Edit child falls through to the plain Edit below.
  if (HWND combo = childWithId(dialog, 0x47c)) {
    for (HWND child = GetWindow(combo, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      if (isEdit(child)) return windowText(child);
    }
  }
  HWND edit = childWithId(dialog, 0x480);
  return edit != nullptr && isEdit(edit) ? windowText(edit) : std::wstring();
}

std::wstring pathTheDialogWouldChoose(const std::wstring& folder, const std::wstring& typed,
                                      const std::wstring& defaultExtension) {
  // Typed "..\b" in folder "C:\a" becomes "C:\a\..\b", which resolves to "C:\b" and, with
  // extension "txt", ends as "C:\b.txt".
  std::wstring path = isFullPath(typed) || folder.empty() ? typed : folder + L"\\" + typed;
  const DWORD units = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (units > 0) {
    std::wstring full(units, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), units, full.data(), nullptr);
    // The sizing call counts the terminator and a successful copy does not, so success is below
    // units; otherwise the joined path stays unresolved.
    if (written > 0 && written < units) {
      full.resize(written);
      path = full;
    }
  }
  const std::size_t nameStart = path.find_last_of(L"\\/");
  const std::size_t dot = path.rfind(L'.');
  // Only a dot after the last separator counts: "C:\a.b\c" has no extension.
  const bool hasExtension = dot != std::wstring::npos && (nameStart == std::wstring::npos || dot > nameStart);
  if (!hasExtension && !defaultExtension.empty()) path += L"." + defaultExtension;
  return path;
}

void guardChosenPathLength(HWND dialog, int limitUnits, const std::wstring& defaultExtension,
                           const std::wstring& caption, ChosenPathSource source) {
  if (dialog == nullptr || guard.previous != nullptr) return;
  // The settings are stored before the procedure is installed, so its first message finds them
  // complete.
  guard.limitUnits = limitUnits;
  guard.defaultExtension = defaultExtension;
  guard.caption = caption;
  guard.source = std::move(source);
  guard.previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(guardedDialogProc)));
}

}  // namespace vistrel
