// The marker drawn around the cursor while a mouse button is held.
#pragma once

#include "raster/pixel_bitmap.h"

namespace vistrel {

// Draws an opaque black antialiased ring of radius 10 and inside it an
// opaque white one of radius 9, both centred one pixel right of and below
// the hot spot (frame coordinates), so that the marker shows on any
// background. Clipped to the frame.
void drawPressRings(PixelBitmap& frame, int hotSpotX, int hotSpotY);

}  // namespace vistrel
