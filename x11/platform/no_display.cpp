/*
 * Words the failure to reach an X server from the environment: a non-empty DISPLAY is named first,
 * then WAYLAND_DISPLAY is considered, and an empty variable counts as unset.
 */
#include "x11/platform/no_display.h"

#include <cstdlib>

namespace vistrel {

std::string noDisplayMessage() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string message = "cannot open the X display";
  if (x11 != nullptr && *x11 != '\0') {
    message += std::string(" \"") + x11 + "\"";
  } else if (wayland != nullptr && *wayland != '\0') {
    message += " (only WAYLAND_DISPLAY is set)";
  } else {
    message += " (DISPLAY is not set)";
  }
  return message +
         ". Vistrel records X11 screens: run it in an X11 session, or under XWayland, which shows only X clients.";
}

}  // namespace vistrel
