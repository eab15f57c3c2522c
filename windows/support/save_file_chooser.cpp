// chooseSaveFile: prepares the proposed file, tries the shell item dialog
// and falls back to the classic common save dialog with a hooked child
// template; both return through the UTF-8 layer.
#include "windows/support/save_file_chooser.h"

#include <commdlg.h>

#include <cstring>
#include <memory>
#include <string>

#include "system/utf8_conversion.h"
#include "system/utf8_win32.h"
#include "system/windows_family.h"
#include "windows/support/chosen_path_guard.h"
#include "windows/support/save_dialog_rules.h"
#include "windows/support/shell_save_dialog.h"
#include "windows/support/utf8_dialogs.h"

namespace vistrel {

namespace {

constexpr int CurrentDirectoryBytes = 2048;
// The work buffer holding the proposed file, which the classic dialog also
// uses as its file buffer.
constexpr int WorkBufferBytes = 4096;

class CurrentDirectoryRestorer {
 public:
  CurrentDirectoryRestorer(bool enabled, const char* directory) : enabled_(enabled), directory_(directory) {}
  CurrentDirectoryRestorer(const CurrentDirectoryRestorer&) = delete;
  CurrentDirectoryRestorer& operator=(const CurrentDirectoryRestorer&) = delete;
  // Every exit restores it, whatever the dialog did to it.
  ~CurrentDirectoryRestorer() {
    if (enabled_) setCurrentDirectoryUtf8(directory_);
  }

 private:
  bool enabled_;
  const char* directory_;
};

// The classic dialog's hook: the panel's procedure, when there is a panel,
// and the guard against paths the dialog cannot hold. One chooser at a time.
DLGPROC classicPanelProc = nullptr;
std::wstring classicDefaultExtension;
std::wstring classicCaption;

UINT_PTR CALLBACK classicDialogHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam) {
  // The hook is the panel (or, without one, an empty child of the dialog).
  if (message == WM_INITDIALOG) {
    guardChosenPathLength(GetParent(hook), DialogPathUnits, classicDefaultExtension, classicCaption);
  }
  return classicPanelProc != nullptr ? static_cast<UINT_PTR>(classicPanelProc(hook, message, wParam, lParam)) : 0;
}

// Text that is not UTF-8 is read in the ANSI code page, a unit per byte.
int dialogUnits(const char* text) {
  const int units = strictUtf8Units(text);
  return units > 0 ? units - 1 : static_cast<int>(std::strlen(text));
}

// A proposed path the dialog could not hold would fault it as a typed one
// does; its name alone is proposed instead, or nothing when that is too
// long as well.

void keepProposalWithinLimit(char* workBuffer) {
  if (dialogUnits(workBuffer) <= DialogPathUnits) return;
  const char* name = std::strrchr(workBuffer, '\\');
  name = name != nullptr ? name + 1 : workBuffer;
  if (dialogUnits(name) > DialogPathUnits) name = "";
  std::memmove(workBuffer, name, std::strlen(name) + 1);
}

bool runClassicSaveDialog(const SaveFileRequest& request, const char* currentDirectory, char* workBuffer) {
  OPENFILENAME_NT4A record{};
  // The layout without the fields later systems added, which every system
  // version accepts.
  record.lStructSize = sizeof(record);
  record.hwndOwner = request.owner;
  record.hInstance = request.instance;
  record.lpstrFilter = request.filter;
  record.nFilterIndex = 0;
  record.lpstrFile = workBuffer;
  record.nMaxFile = WorkBufferBytes - 1;
  const bool folderGiven = request.initialFolder != nullptr && request.initialFolder[0] != 0;
  record.lpstrInitialDir = folderGiven ? request.initialFolder : currentDirectory;
  record.lpstrTitle = request.title;
  record.lpstrDefExt = request.defaultExtension;
  record.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  const bool panel = request.instance != nullptr && request.panelProc != nullptr && request.panelTemplate != nullptr;
  // Older systems' dialogs are ANSI windows, which the guard does not watch.
  const bool guarded = isNtFamily();
  classicPanelProc = panel ? request.panelProc : nullptr;
  if (guarded) {
    classicDefaultExtension = toWideString(request.defaultExtension);
    classicCaption = toWideString(request.title);
    keepProposalWithinLimit(workBuffer);
    record.Flags |= OFN_ENABLEHOOK;
    record.lpfnHook = classicDialogHook;
  }
  if (panel) {
    record.Flags |= OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    // A dialog procedure and an Explorer-style hook share one calling
    // convention and signature apart from the name of the result type.
    if (!guarded) record.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(reinterpret_cast<void*>(request.panelProc));
    record.lpTemplateName = request.panelTemplate;
  }
  if (request.keepCurrentDirectory) record.Flags |= OFN_NOCHANGEDIR;
  return getSaveFileNameUtf8(&record) && workBuffer[0] != 0;
}

}  // namespace

bool chooseSaveFile(const SaveFileRequest& request) {
  if (request.result == nullptr || request.resultSize < 1) return false;
  char currentDirectory[CurrentDirectoryBytes];
  // Left empty when the directory cannot be read, which also means there is
  // nothing to restore.
  const bool directoryKnown = getCurrentDirectoryUtf8(currentDirectory, sizeof currentDirectory);
  const CurrentDirectoryRestorer restorer(request.keepCurrentDirectory && directoryKnown, currentDirectory);

  char workBuffer[WorkBufferBytes] = {};
  if (request.initialFile != nullptr && request.initialFile[0] != 0) {
    std::strncpy(workBuffer, request.initialFile, WorkBufferBytes - 1);
    normaliseInitialFile(workBuffer);
  }

  switch (runShellSaveDialog(request, currentDirectory, workBuffer)) {
    case ShellDialogOutcome::Chosen:
      return true;
    case ShellDialogOutcome::Cancelled:
      return false;
    case ShellDialogOutcome::Unavailable:
      break;
  }
  if (!runClassicSaveDialog(request, currentDirectory, workBuffer)) return false;
  copyUtf8Cut(workBuffer, request.result, request.resultSize);
  return true;
}

}  // namespace vistrel
