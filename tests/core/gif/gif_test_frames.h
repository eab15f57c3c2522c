// Frames for the GIF tests: bitmaps built from a function of the position,
// and the comparison to five bits per channel that the GIF output promises.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "raster/memory_bitmap.h"
#include "tests/core/gif/gif_reading.h"

namespace vistrel::testing {

inline std::unique_ptr<MemoryBitmap> makeFrame(int width, int height, const std::function<Pixel(int, int)>& colourAt) {
  auto frame = std::make_unique<MemoryBitmap>(width, height, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rowAddress(*frame, y)[x] = colourAt(x, y);
  }
  return frame;
}

// Counts the pixels of the decoded screen that differ from frame (placed at
// the screen's top-left corner) in the top five bits of a channel, and
// describes the first one in where.
inline int mismatchesToFiveBits(const DecodedFrame& decoded, int screenWidth, const PixelBitmap& frame,
                                std::string* where = nullptr) {
  int mismatches = 0;
  for (int y = 0; y < frame.getHeight(); ++y) {
    for (int x = 0; x < frame.getWidth(); ++x) {
      const Pixel want = rowAddress(frame, y)[x] & 0xF8F8F8;
      const Pixel got = decoded.screen[static_cast<std::size_t>(y * screenWidth + x)] & 0xF8F8F8;
      if (want != got) {
        if (mismatches == 0 && where != nullptr) {
          *where = "(" + std::to_string(x) + ", " + std::to_string(y) + ") want " + std::to_string(want) + " got " +
                   std::to_string(got);
        }
        ++mismatches;
      }
    }
  }
  return mismatches;
}

}  // namespace vistrel::testing
