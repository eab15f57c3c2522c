// The see-through hole: the window's shape set through the X Shape
// extension, on both the bounding shape (what shows; openbox copies it to
// its frame window) and the input shape (what takes the pointer: without it
// clicks in the hole would not reach the window below). Native front end
// only.
#pragma once

#include "x11/gui/window_layout.h"
#include "x11/platform/xlib_types.h"

namespace vistrel {

// Sets both shapes of window to the rectangles. False when the X server has
// no Shape extension (the window then stays whole).
// window is the X window's id.
bool setWindowShape(Display* display, unsigned long window, const ShapeRectangles& shape);

}  // namespace vistrel
