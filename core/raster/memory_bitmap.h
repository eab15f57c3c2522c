// A bitmap whose pixels live in a heap block: frame copies, text frames and
// the GIF working frames.
#pragma once

#include "raster/pixel_bitmap.h"

namespace vistrel {

// Largest pixel block a MemoryBitmap allocates; larger requests leave the
// bitmap empty, as a failed allocation does. Sizes are checked against it
// before they are multiplied out in int.
constexpr long long MaxBitmapBytes = 1LL << 30;

// Rows start on multiples of the row alignment (in pixels); the first row on
// a 64-byte boundary. Resizing to a smaller size keeps the block; growing
// reserves 25 % headroom. Not copyable: the bitmap owns its block.
class MemoryBitmap final : public PixelBitmap {
 public:
  // rowAlignment below 2 packs rows tightly; otherwise its lowest set bit is
  // used, capped at 16 pixels. A non-positive size gives an empty bitmap.
  MemoryBitmap(int width, int height, int rowAlignment);
  ~MemoryBitmap() override;
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;

  Pixel* getBits() const override;
  int getWidth() const override { return width; }
  int getHeight() const override { return height; }
  int getRowSpan() const override { return rowSpanFor(width); }
  // False when the size is unchanged. True otherwise, also when the memory
  // could not be had; the bitmap is then empty (0 x 0).
  bool resize(int newWidth, int newHeight) override;

 private:
  int rowSpanFor(int pixels) const { return (pixels + alignMask) & ~alignMask; }
  // Bytes needed for newWidth x newHeight, or -1 when that is above
  // MaxBitmapBytes.
  long long bytesFor(int newWidth, int newHeight) const;
  void release();

  unsigned char* block = nullptr;  // as allocated, not aligned
  int width = 0;
  int height = 0;
  int capacity = 0;  // bytes the block was sized for, without the 63 spare
  int alignMask = 0;
};

}  // namespace vistrel
