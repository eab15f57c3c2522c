// chooseSaveFile: prepares the proposed file, tries the shell item dialog
// and falls back to the classic common save dialog with a hooked child
// template; both return through the UTF-8 layer.
#include "windows/support/save_file_chooser.h"

#include <commdlg.h>

#include <cstring>

#include "windows/support/save_dialog_rules.h"
#include "windows/support/shell_save_dialog.h"
#include "windows/support/utf8_conversion.h"
#include "windows/support/utf8_win32.h"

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
  if (request.instance != nullptr && request.panelProc != nullptr && request.panelTemplate != nullptr) {
    record.Flags |= OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    // A dialog procedure and an Explorer-style hook share one calling
    // convention and signature apart from the name of the result type.
    record.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(reinterpret_cast<void*>(request.panelProc));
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
