// The frames of the 16-bit stream kept in fuzz/corpus/sixteen-bit-300x40: 21
// frames of 300 x 40 (tiles cut at the right and bottom edges, two groups),
// in which some tiles never change, some change in every frame and some now
// and then, and whose colours differ below the 16-bit precision too. The
// file was written before the stream had more than one pixel format; a
// 16-bit stream of these frames must still come out the same to the byte.
#pragma once

#include "raster/memory_bitmap.h"
#include "raster/pixel.h"

namespace vistrel::testing {

constexpr int FixtureWidth = 300;
constexpr int FixtureHeight = 40;
constexpr int FixtureFrames = 21;
constexpr int FixtureDelayMs = 40;

inline Pixel fixturePixel(int x, int y, int frame) {
  // Left column: still. Middle: changes every frame. Right: every third.
  const int phase = x < 128 ? 0 : x < 256 ? frame : frame / 3;
  return makePixel((x / 4 + phase * 5) & 0xFF, (y * 6 + phase) & 0xFF, ((x / 16) * (y / 8) + phase * 3) & 0xFF);
}

inline void drawFixtureFrame(PixelBitmap& bitmap, int frame) {
  for (int y = 0; y < FixtureHeight; ++y) {
    Pixel* row = rowAddress(bitmap, y);
    for (int x = 0; x < FixtureWidth; ++x) row[x] = fixturePixel(x, y, frame);
  }
}

}  // namespace vistrel::testing
