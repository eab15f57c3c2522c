// The command-line recorder's way to the pixels of a wlroots compositor
// (sway, Hyprland, river, ...): its screen copy protocol on one output.
#pragma once

#include <memory>
#include <string>

#include "recording/capture_backend.h"

namespace vistrel {

struct WlrOpening {
  std::unique_ptr<CaptureBackend> backend;  // null when it cannot start
  std::string problem;                      // why not, as a sentence
  // The compositor was reached but offers no screen copy: another way
  // (the portal) may serve.
  bool notOffered = false;
};

// Connects to the compositor WAYLAND_DISPLAY names and opens outputName
// (empty: the first output).
WlrOpening openWlrCaptureBackend(const std::string& outputName);

}  // namespace vistrel
