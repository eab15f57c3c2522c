// The GIF writer's rules applied one pixel at a time with none of its
// shortcuts (no lookup table, no runs, a fresh quantiser per frame, every row
// handed to giflib on its own), so that the real writer's bytes can be
// compared with what the rules say they must be.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/octree_quantiser.h"
#include "raster/pixel_bitmap.h"

namespace vistrel::testing {

// The indices of frame (clipped already) at (left, top) with transparency on.
// earlier is what was written before at every screen position, null for the
// first frame (every pixel changed).
std::vector<std::uint8_t> plainTransparentIndices(const PixelBitmap& frame, const PixelBitmap* earlier, int left,
                                                  int top, OctreeQuantiser& quantiser, const Pixel* palette,
                                                  int transparentIndex);

struct PlainWrite {
  const PixelBitmap* frame;
  int x, y, delayMs;
};

// The whole file for a writer of width x height with transparency (0 or
// -8) and repeatCount given with the first frame. Writes clipped to nothing
// are skipped as the writer skips them.
std::vector<std::uint8_t> plainGifBytes(int width, int height, int transparency, int repeatCount,
                                        const std::vector<PlainWrite>& writes);

}  // namespace vistrel::testing
