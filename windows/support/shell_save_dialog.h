// The shell item save dialog path of the save-file chooser. Windows only.
#pragma once

#include "windows/support/save_file_chooser.h"

namespace vistrel {

enum class ShellDialogOutcome {
  Unavailable,  // no dialog object could be created; use the classic dialog
  Cancelled,    // shown, and cancelled or failed
  Chosen,       // shown and confirmed; the path is in request.result
};

// Runs the shell dialog for request. currentDirectory (UTF-8) stands in for a
// missing initial folder; proposedFile is the normalised initial file (empty
// when none was given).
ShellDialogOutcome runShellSaveDialog(const SaveFileRequest& request, const char* currentDirectory,
                                      const char* proposedFile);

}  // namespace vistrel
