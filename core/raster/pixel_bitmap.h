// The abstract 32-bit bitmap that every drawing operation works on, and the
// row addressing that all of them share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/pixel.h"

// The Windows device-context handle type, declared the way <windows.h>
// declares it, so that portable code can carry one without including it.
struct HDC__;

namespace vistrel {

using DeviceContext = HDC__*;

// Pixel (x, y) lives at getBits() + r * getRowSpan() + x, with r = y for a
// top-down bitmap and r = height - 1 - y for a flipped (bottom-up) one. The
// virtual operations keep this order; implementations must not reorder them.
class PixelBitmap {
 public:
  virtual ~PixelBitmap() = default;
  // Start of the stored rows, or null when the bitmap has no pixels. The
  // pointer stays valid until the next resize or destruction.
  virtual Pixel* getBits() const = 0;
  virtual int getWidth() const = 0;
  virtual int getHeight() const = 0;
  // Pixels from one stored row to the next.
  virtual int getRowSpan() const = 0;
  virtual bool isFlipped() const { return false; }
  // True when the dimensions or the storage changed.
  virtual bool resize(int width, int height) = 0;
  // A device context that draws into the pixels, or null.
  virtual DeviceContext getDC() const { return nullptr; }
  // Open-ended query by number; nothing in the program relies on it.
  virtual std::intptr_t extended(int code, void* data) const {
    (void)code;
    (void)data;
    return 0;
  }

 protected:
  PixelBitmap() = default;
  PixelBitmap(const PixelBitmap&) = default;
  PixelBitmap& operator=(const PixelBitmap&) = default;
};

// True when the bitmap exists and has pixel memory and a positive size.
bool hasPixels(const PixelBitmap* bitmap);

// Address of row y as seen (row 0 at the top), honouring isFlipped.
inline Pixel* rowAddress(const PixelBitmap& bitmap, int y) {
  const std::ptrdiff_t stored = bitmap.isFlipped() ? bitmap.getHeight() - 1 - y : y;
  return bitmap.getBits() + stored * static_cast<std::ptrdiff_t>(bitmap.getRowSpan());
}

// Pixels from row y to row y + 1 as seen: negative for a flipped bitmap.
inline std::ptrdiff_t rowStride(const PixelBitmap& bitmap) {
  const std::ptrdiff_t span = bitmap.getRowSpan();
  return bitmap.isFlipped() ? -span : span;
}

// Stores colour into every pixel of width x height; pixels past the width in
// each stored row are left alone. Does nothing without pixels.
void clearBitmap(PixelBitmap* bitmap, Pixel colour);

}  // namespace vistrel
