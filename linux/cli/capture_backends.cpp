// openCaptureBackend: the choice, and each backend's own opening.
#include "linux/cli/capture_backends.h"

#include <cstdlib>

#include "wayland/platform/wlr_capture_backend.h"
#include "wayland/portal/portal_capture_backend.h"
#include "x11/platform/x11_capture_backend.h"

namespace vistrel {

namespace {

// Turns a backend choice into an opened backend or a null pointer with a message. A named choice
// goes straight to its own opener and never falls back to another. The automatic one tests the
// environment first, where an empty WAYLAND_DISPLAY counts as unset.
bool waylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display != nullptr && *display != '\0';
}

std::unique_ptr<CaptureBackend> openWlrScreencopyBackend(const std::string& outputName, std::string* problem) {
  WlrOpening opening = openWlrCaptureBackend(outputName);
  *problem = opening.problem;
  return std::move(opening.backend);
}

}  // namespace

std::unique_ptr<CaptureBackend> openCaptureBackend(BackendChoice choice, const std::string& outputName,
                                                   std::string* problem) {
  switch (choice) {
    case BackendChoice::X11:
      return openX11CaptureBackend(outputName, problem);
    case BackendChoice::WlrScreencopy:
      return openWlrScreencopyBackend(outputName, problem);
    case BackendChoice::Portal:
      return openPortalCaptureBackend(outputName, problem);
    case BackendChoice::Automatic:
      break;
  }
  if (!waylandSession()) return openX11CaptureBackend(outputName, problem);
  WlrOpening opening = openWlrCaptureBackend(outputName);
  // Falls through to the portal when the compositor does not offer screen copy. If it offers it
  // but opening fails, that problem is reported and the portal is not tried.
  if (!opening.notOffered) {
    *problem = opening.problem;
    return std::move(opening.backend);
  }
  return openPortalCaptureBackend(outputName, problem);
}

}  // namespace vistrel
