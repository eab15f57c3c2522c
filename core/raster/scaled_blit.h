// Drawing a source rectangle into a destination rectangle of another size.
#pragma once

#include "raster/pixel_bitmap.h"

namespace vistrel {

// Draws the source rectangle (sx, sy, sw, sh), in source pixels, into the
// destination rectangle (dx, dy, dw, dh), resampling by nearest neighbour
// or, when mode & FilterMask is FilterSmooth, bilinearly (with a smoothing
// kernel for reductions of 1.7 times and more). A negative dw or dh mirrors
// the picture inside the same destination columns or rows. Each sample is
// combined with the destination by the arithmetic of
// mode & OperationAndFlagMask with weight alpha. Equal sizes at whole-pixel
// source positions fall through to blitRect. Clipped to both bitmaps;
// destination pixels whose sample would lie outside the source are left
// untouched.
void scaledBlit(PixelBitmap* dest, const PixelBitmap* src, int dx, int dy, int dw, int dh, float sx, float sy, float sw,
                float sh, float alpha, BlendMode mode);

}  // namespace vistrel
