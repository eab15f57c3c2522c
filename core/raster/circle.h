// Drawing the outline of a circle: antialiased or in whole pixels.
#pragma once

#include "raster/pixel_bitmap.h"

namespace vistrel {

enum class CircleOutline {
  // A two-pixel ring whose weights sum to the full weight, placed by the
  // exact distance from the centre.
  Antialiased,
  // One whole pixel per step of a midpoint walk, at the full weight.
  WholePixels,
};

// Radii above this draw nothing: their outline coordinates would leave the
// int range long before such a ring could matter on a frame.
constexpr float MaxCircleRadius = 1 << 20;

// Draws a one-pixel-wide circle outline of radius r around (cx, cy), in the
// coordinates as seen (row 0 at the top), with colour through operation
// mode & OperationMask (0-5; UseSourceAlpha is not consulted) and weight
// alpha. The radii 1.5, 2.0, 2.5, 3.0, 3.5 and 4.0 are drawn from fixed
// masks placed at (trunc(cx - r), trunc(cy - r)). Clipped to dest; a
// negative radius, zero alpha, other operations or non-finite arguments draw
// nothing.
void drawCircle(PixelBitmap* dest, float cx, float cy, float r, Pixel colour, float alpha, BlendMode mode,
                CircleOutline outline);

}  // namespace vistrel
