// The command-line recorder's way to the pixels of any Wayland desktop: the
// xdg-desktop-portal ScreenCast session and its PipeWire stream.
#pragma once

#include <memory>
#include <string>

#include "recording/capture_backend.h"

namespace vistrel {

// Null, with *problem saying why as a sentence, when there is no portal,
// the user refused, or outputName names no monitor.
std::unique_ptr<CaptureBackend> openPortalCaptureBackend(const std::string& outputName, std::string* problem);

}  // namespace vistrel
