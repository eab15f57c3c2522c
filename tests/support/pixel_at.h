// Reading one pixel by its coordinates as seen, for test assertions.
#pragma once

#include "raster/pixel_bitmap.h"

namespace vistrel::testing {

// Pixel (x, y) with row 0 at the top, honouring isFlipped; no bounds check.
inline Pixel at(const PixelBitmap& bitmap, int x, int y) { return rowAddress(bitmap, y)[x]; }

}  // namespace vistrel::testing
