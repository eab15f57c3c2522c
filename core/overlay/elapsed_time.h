// The elapsed-time box drawn into the bottom-right corner of captured frames.
#pragma once

#include "raster/compare.h"
#include "raster/pixel_bitmap.h"

namespace vistrel {

// Draws "minutes:seconds" ("%d:%02d"; seconds below 1 show as 0:00) in white
// on an opaque black box whose right and bottom edges lie just before
// (right, bottom); the text is inset by 4 pixels. With box given it receives
// the box rectangle, also when frame is null, so that callers can learn
// where the box for a number of seconds would lie without drawing it.
void drawElapsedTime(PixelBitmap* frame, int seconds, DiffRect* box, int right, int bottom);

}  // namespace vistrel
