// Synthetic screen content for the GIF benchmarks: a title bar with a
// gradient, flat panels, and lines of small glyphs, scrollable by a line
// offset so that consecutive frames differ the way a terminal's do.
#pragma once

#include <memory>

#include "raster/memory_bitmap.h"

namespace vistrel::bench {

inline Pixel screenPixel(int x, int y, int width, int scroll) {
  if (y < 24) return makePixel(0x10 + x * 0x60 / width, 0x40 + y * 2, 0xA0 + x * 0x50 / width);
  if (x < width / 5) return (y / 22) % 2 == 0 ? makePixel(0xF0, 0xF0, 0xF0) : makePixel(0xE4, 0xE8, 0xEC);
  if (x > width - 18) return makePixel(0xC8, 0xC8, 0xC8);
  // Text: 8 x 12 character cells, glyph strokes chosen by a hash of the cell.
  const int line = (y - 24) / 12 + scroll;
  const int cellX = x / 8, inX = x % 8, inY = (y - 24) % 12;
  const unsigned hash = static_cast<unsigned>(cellX * 2654435761u) ^ static_cast<unsigned>(line * 40503u);
  if ((hash >> 7) % 7 == 0 || inY >= 10 || inX == 7) return makePixel(0xFF, 0xFF, 0xFF);
  const bool stroke = ((hash >> (inY % 8 + inX)) & 3) == 0;
  if (!stroke) return makePixel(0xFF, 0xFF, 0xFF);
  return (line % 9 == 0) ? makePixel(0xA0, 0x20, 0x20) : makePixel(0x20, 0x20, 0x20);
}

inline std::unique_ptr<MemoryBitmap> screenFrame(int width, int height, int scroll) {
  auto frame = std::make_unique<MemoryBitmap>(width, height, 4);
  for (int y = 0; y < height; ++y) {
    Pixel* row = rowAddress(*frame, y);
    for (int x = 0; x < width; ++x) row[x] = screenPixel(x, y, width, scroll);
  }
  return frame;
}

}  // namespace vistrel::bench
