// Test helper: a window's descendant by its control id, at any depth (a
// dialog's panels and the save dialog's child dialogs nest their controls).
#pragma once

#include <windows.h>

namespace vistrel {

// The window with that id anywhere below root, or null.
inline HWND findDescendant(HWND root, int id) {
  struct Search {
    int id;
    HWND found;
  } search = {id, nullptr};
  EnumChildWindows(
      root,
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* s = reinterpret_cast<Search*>(parameter);
        if (GetDlgCtrlID(window) != s->id) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace vistrel
