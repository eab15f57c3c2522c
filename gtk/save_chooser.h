// The save chooser of the Record command: GTK's file chooser with the file
// types (the type of the last file first) and the record options panel as
// its extra widget. Both GTK windows; user-interface thread only.
#pragma once

#include <string>

#include "gtk/dialog_owner.h"
#include "recording/record_options.h"

namespace vistrel {

// Runs the chooser over owner's window, starting at lastfn. True with the
// chosen path when the user chose a file; a name typed without an extension
// gets that of the type shown in the list. The panel's values reach options
// in either case.
bool chooseRecordingFile(DialogOwner& owner, const std::string& lastfn, RecordOptions& options, std::string* chosen);

// The name the chooser answers, completed: name as it is when its last part
// has an extension (a '.' that does not begin it), else name + "." +
// extension.
std::string withDefaultExtension(const std::string& name, const std::string& extension);

}  // namespace vistrel
