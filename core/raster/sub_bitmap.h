// A rectangular window into another bitmap, with no pixels of its own.
#pragma once

#include "raster/pixel_bitmap.h"

namespace vistrel {

// Never owns its parent; the parent must outlive it. A plain value, cheap to
// build on the stack for every frame.
class SubBitmap final : public PixelBitmap {
 public:
  // x and y below 0 become 0; the size is clipped to the parent and is 0 x 0
  // when (x, y) lies outside it or there is no parent.
  SubBitmap(const PixelBitmap* parent, int x, int y, int width, int height);

  Pixel* getBits() const override;
  int getWidth() const override { return width; }
  int getHeight() const override { return height; }
  int getRowSpan() const override { return parent != nullptr ? parent->getRowSpan() : 0; }
  bool isFlipped() const override { return parent != nullptr && parent->isFlipped(); }
  // Re-clips the window at its position to the new size; always true.
  bool resize(int newWidth, int newHeight) override;
  std::intptr_t extended(int code, void* data) const override;

 private:
  int width = 0;
  int height = 0;
  int x;
  int y;
  const PixelBitmap* parent;
};

}  // namespace vistrel
