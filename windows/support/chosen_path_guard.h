// Keeps the classic save dialog from taking a path longer than it can hold.
// The common dialog hands back at most MAX_PATH - 1 characters: Wine's faults
// on a longer typed path and cuts the extension off one just below the limit,
// so such a path is refused, with a message, before the dialog sees it.
// Windows only; user-interface thread only, one dialog at a time.
#pragma once

#include <windows.h>

#include <string>

namespace vistrel {

// The longest path, in UTF-16 units without the terminator, that the classic
// dialog hands back whole.
constexpr int ClassicDialogPathUnits = MAX_PATH - 1;

// The path an OK would choose: typed taken in folder unless it is a full path
// of its own, made canonical (".." and "." resolved), with "." and
// defaultExtension added when the name has no extension of its own (as the
// dialog adds it).
std::wstring pathTheDialogWouldChoose(const std::wstring& folder, const std::wstring& typed,
                                      const std::wstring& defaultExtension);

// Watches dialog (a classic save dialog of this thread, from its hook's
// WM_INITDIALOG until it is destroyed): an OK whose path would take more than
// limitUnits shows a message box captioned caption and leaves the dialog open
// for a shorter name.
void guardChosenPathLength(HWND dialog, int limitUnits, const std::wstring& defaultExtension,
                           const std::wstring& caption);

}  // namespace vistrel
