// Not built yet: the portal's ScreenCast session and PipeWire stream replace
// this opening, which only says so.
#include "wayland/portal/portal_capture_backend.h"

namespace vistrel {

std::unique_ptr<CaptureBackend> openPortalCaptureBackend(const std::string&, std::string* problem) {
  *problem =
      "recording through the desktop's ScreenCast portal is not built into this Vistrel yet; on a wlroots "
      "compositor use --backend wlr, or --backend x11 under XWayland, which shows only X clients.";
  return nullptr;
}

}  // namespace vistrel
