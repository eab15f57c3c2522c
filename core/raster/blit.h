// Moving colour between bitmaps: blit, blitRect and copyBitmap.
#pragma once

#include "raster/pixel_bitmap.h"

namespace vistrel {

// A source rectangle: right and bottom are exclusive.
struct BlitRect {
  int left;
  int top;
  int right;
  int bottom;
};

// Draws rect of src (null = all of src) at (dx, dy) of dest with the blend
// mode's arithmetic and weight alpha (1.0 = full strength). Clips against
// both bitmaps; absent bitmaps, alpha 0 and empty rectangles do nothing.
void blitRect(PixelBitmap* dest, const PixelBitmap* src, int dx, int dy, const BlitRect* rect, float alpha,
              BlendMode mode);

// blitRect with the rectangle (sx, sy, sx + w, sy + h).
void blit(PixelBitmap* dest, const PixelBitmap* src, int dx, int dy, int sx, int sy, int w, int h, float alpha,
          BlendMode mode);

// Resizes dest to src's size and copies every pixel. Does nothing if either
// is absent.
void copyBitmap(PixelBitmap* dest, const PixelBitmap* src);

}  // namespace vistrel
