// A bottom-up bitmap for tests: the program's own bitmaps are all top-down,
// but every operation must honour isFlipped.
#pragma once

#include <vector>

#include "raster/pixel_bitmap.h"

namespace vistrel::testing {

class FlippedBitmap final : public PixelBitmap {
 public:
  // rowSpan below width means width (tight rows).
  FlippedBitmap(int width, int height, int rowSpan = 0)
      : width(width),
        height(height),
        span(rowSpan < width ? width : rowSpan),
        storage(static_cast<std::size_t>(span) * height, 0) {}

  Pixel* getBits() const override { return storage.empty() ? nullptr : const_cast<Pixel*>(storage.data()); }
  int getWidth() const override { return width; }
  int getHeight() const override { return height; }
  int getRowSpan() const override { return span; }
  bool isFlipped() const override { return true; }
  bool resize(int newWidth, int newHeight) override {
    if (newWidth == width && newHeight == height) return false;
    width = newWidth < 0 ? 0 : newWidth;
    height = newHeight < 0 ? 0 : newHeight;
    span = width;
    storage.assign(static_cast<std::size_t>(span) * height, 0);
    return true;
  }

 private:
  int width;
  int height;
  int span;
  std::vector<Pixel> storage;
};

}  // namespace vistrel::testing
