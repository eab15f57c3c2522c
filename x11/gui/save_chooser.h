// The save chooser of the Record command: GTK's file chooser with the file
// types (the type of the last file first) and the record options panel as
// its extra widget. Native front end only; user-interface thread only.
#pragma once

#include <string>

#include "x11/gui/main_window.h"

namespace vistrel {

// Runs the chooser over window, starting at lastfn. True with the chosen
// path when the user chose a file; a name typed without an extension gets
// that of the type shown in the list. The panel's values reach options in
// either case.
bool chooseRecordingFile(MainWindow& window, const std::string& lastfn, RecordOptions& options, std::string* chosen);

// The name the chooser answers, completed: name as it is when its last part
// has an extension (a '.' that does not begin it), else name + "." +
// extension.
std::string withDefaultExtension(const std::string& name, const std::string& extension);

}  // namespace vistrel
