// Putting one colour onto a bitmap: fillRect and drawMask.
#pragma once

#include <cstdint>

#include "raster/pixel_bitmap.h"

namespace vistrel {

// Fills the rectangle (clipped to dest) with colour, weighted by alpha (and,
// with UseSourceAlpha, by the colour's alpha byte).
void fillRect(PixelBitmap* dest, int x, int y, int w, int h, Pixel colour, float alpha, BlendMode mode);

// Draws colour through an 8-bit coverage mask placed at (x, y): each non-zero
// mask byte m weights the colour by m * alpha.
void drawMask(PixelBitmap* dest, int x, int y, Pixel colour, const std::uint8_t* mask, int maskWidth, int maskRowSpan,
              int maskHeight, float alpha, BlendMode mode);
void drawMask(PixelBitmap* dest, int x, int y, Pixel colour, const std::uint8_t* mask, int maskWidth, int maskHeight,
              float alpha, BlendMode mode);

}  // namespace vistrel
