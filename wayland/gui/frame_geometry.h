// The Wayland frame's arithmetic: a layer surface whose place on the output
// is its margins, a hole (what is recorded) inside a border one can pull,
// and the bar below it that one drags it by. Pure: no toolkit here.
#pragma once

#include "recording/screen_rect.h"

namespace vistrel {

// The surface's border around the hole, its line included, and the bar.
constexpr int FrameBorder = 6;
constexpr int FrameBarHeight = 40;
// The smallest hole a pull of the border leaves.
constexpr int MinimumHoleSide = 16;

// Where a press on the surface lands, in the surface's own coordinates.
enum class FramePart { Hole, Bar, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The surface of size width x height with the hole at the top.
FramePart framePartAt(int x, int y, int width, int height);

// The hole of a surface at place (the output's logical coordinates).
ScreenRect holeOf(const ScreenRect& place);
// The surface around a hole.
ScreenRect placeAround(const ScreenRect& hole);

// The place after dragging part by (dx, dy) from start: the bar moves it,
// the border pulls the edges it touches, leaving at least a
// MinimumHoleSide hole; either way the surface stays on the output of
// outputWidth x outputHeight as far as it fits.
ScreenRect draggedPlace(const ScreenRect& start, FramePart part, int dx, int dy, int outputWidth, int outputHeight);

}  // namespace vistrel
