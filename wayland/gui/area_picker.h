// The area picker's arithmetic: a drag over the still of a monitor, shown
// at the picker's own size, becomes a rectangle in the monitor's logical
// coordinates. Pure: no toolkit here.
#pragma once

#include "recording/screen_rect.h"

namespace vistrel {

// The smallest side of an area the picker gives.
constexpr int MinimumPickedSide = 16;

// The rectangle between the press (pressX, pressY) and the release, in
// either order, each in the coordinates of a picker of pickerWidth x
// pickerHeight showing the whole monitor of monitorWidth x monitorHeight;
// scaled to the monitor and held to it. Empty when either side is below
// MinimumPickedSide there (a click, not a drag) or a size is not positive.
ScreenRect pickedArea(int pressX, int pressY, int releaseX, int releaseY, int pickerWidth, int pickerHeight,
                      int monitorWidth, int monitorHeight);

}  // namespace vistrel
