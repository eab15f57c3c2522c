// What both native programs say when they cannot reach an X server.
#pragma once

#include <string>

namespace vistrel {

// "cannot open the X display ...", saying which display was tried (or that
// only WAYLAND_DISPLAY, or nothing, is set), and that Vistrel records X11
// screens only.
std::string noDisplayMessage();

}  // namespace vistrel
