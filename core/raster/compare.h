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

inline bool isEmptyRect(const DiffRect& rect) { return rect.width <= 0 || rect.height <= 0; }

// The smallest rectangle holding both; an empty one adds nothing.
inline DiffRect uniteRects(const DiffRect& a, const DiffRect& b) {
  if (isEmptyRect(a)) return b;
  if (isEmptyRect(b)) return a;
  const int left = a.left < b.left ? a.left : b.left;
  const int top = a.top < b.top ? a.top : b.top;
  const int right = a.left + a.width > b.left + b.width ? a.left + a.width : b.left + b.width;
  const int bottom = a.top + a.height > b.top + b.height ? a.top + a.height : b.top + b.height;
  return DiffRect{left, top, right - left, bottom - top};
}

// Two pixels differ when (p ^ q) & mask is not 0. Answers 0 when the bitmaps
// are equal; non-zero otherwise (see the implementation for the exact value
// per case). With out given and equal sizes, out receives the bounding box
// of the differing pixels, or (0, 0, 0, 0).
int compareBitmaps(const PixelBitmap* a, const PixelBitmap* b, std::uint32_t mask, DiffRect* out);

}  // namespace vistrel
