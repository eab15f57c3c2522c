// Keeps the save dialogs from taking a path longer than they can hold. Both
// hand back at most MAX_PATH - 1 characters: Wine's fault on a longer path
// (the shell dialog's already when the path is a few characters over) and
// cut the extension off one just over the limit, so such a path is refused,
// with a message, before the dialog sees the OK. Windows only; user-interface
// thread only, one dialog at a time.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace vistrel {

// The longest path, in UTF-16 units without the terminator, that the save
// dialogs hand back whole.
constexpr int DialogPathUnits = MAX_PATH - 1;

// The path an OK would choose: typed taken in folder unless it is a full path
// of its own, made canonical (".." and "." resolved), with "." and
// defaultExtension added when the name has no extension of its own (as the
// dialog adds it).
std::wstring pathTheDialogWouldChoose(const std::wstring& folder, const std::wstring& typed,
                                      const std::wstring& defaultExtension);

// Where an OK in a dialog takes its path from: the text in the file name
// box and the folder the dialog shows.
struct ChosenPathSource {
  std::function<std::wstring(HWND dialog)> typed;
  std::function<std::wstring(HWND dialog)> folder;
};

// The classic dialog's source: its CDM_GETSPEC and CDM_GETFOLDERPATH.
ChosenPathSource classicDialogPathSource();

// The text of a dialog's file name box: the Edit inside the combo box 0x47c
// where there is one, else the Edit 0x480 (the classic dialog and the
// shell's under Wine both have one of them); empty when there is none.
std::wstring fileNameBoxText(HWND dialog);

// Watches dialog (a save dialog window of this thread, from when it exists
// until it is destroyed): an OK (the Save button or Enter) whose path would
// take more than limitUnits shows a message box captioned caption and leaves
// the dialog open for a shorter name.
void guardChosenPathLength(HWND dialog, int limitUnits, const std::wstring& defaultExtension,
                           const std::wstring& caption, ChosenPathSource source = classicDialogPathSource());

}  // namespace vistrel
