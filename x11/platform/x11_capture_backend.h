// The command-line recorder's way to the pixels of an X11 screen: its own
// connection to the display DISPLAY names, the MIT-SHM grab with the XFixes
// cursor, and the frames in shared segments.
#pragma once

#include <memory>
#include <string>

#include "recording/capture_backend.h"

namespace vistrel {

// Null, with *problem saying why, when there is no X display or an output
// is named (X11 records its one screen, whose coordinates the area is in).
std::unique_ptr<CaptureBackend> openX11CaptureBackend(const std::string& outputName, std::string* problem);

}  // namespace vistrel
