// Which way to the screen's pixels the command-line recorder takes.
#pragma once

#include <memory>
#include <string>

#include "linux/cli/record_arguments.h"
#include "recording/capture_backend.h"

namespace vistrel {

// Opens the backend choice names on outputName (empty: the first output).
// Automatic: with WAYLAND_DISPLAY set, the compositor's screen copy when it
// offers one, else the desktop's ScreenCast portal; without it, X11. Null,
// with *problem saying why as a sentence, when the backend cannot start.
std::unique_ptr<CaptureBackend> openCaptureBackend(BackendChoice choice, const std::string& outputName,
                                                   std::string* problem);

}  // namespace vistrel
