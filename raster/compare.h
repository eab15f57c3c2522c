// Comparing two frames under a bit mask, with the bounding box of what changed.
#pragma once

#include <cstdint>

#include "raster/pixel_bitmap.h"

namespace vistrel {

// left, top, width, height; empty when width or height is 0 or less.
struct DiffRect {
  int left;
  int top;
  int width;
  int height;
};

// Two pixels differ when (p ^ q) & mask is not 0. Answers 0 when the bitmaps
// are equal; non-zero otherwise (see the implementation for the exact value
// per case). With out given and equal sizes, out receives the bounding box
// of the differing pixels, or (0, 0, 0, 0).
int compareBitmaps(const PixelBitmap* a, const PixelBitmap* b, std::uint32_t mask, DiffRect* out);

}  // namespace vistrel
