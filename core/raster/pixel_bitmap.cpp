// Row addressing helpers and clearBitmap.
#include "raster/pixel_bitmap.h"

#include <algorithm>

namespace vistrel {

bool hasPixels(const PixelBitmap* bitmap) {
  return bitmap != nullptr && bitmap->getBits() != nullptr && bitmap->getWidth() > 0 && bitmap->getHeight() > 0;
}

void clearBitmap(PixelBitmap* bitmap, Pixel colour) {
  if (!hasPixels(bitmap) || bitmap->getRowSpan() <= 0) return;
  const int width = bitmap->getWidth();
  const int height = bitmap->getHeight();
  for (int y = 0; y < height; ++y) {
    Pixel* row = rowAddress(*bitmap, y);
    // Rows are filled one at a time because a SubBitmap reports its parent's row span: one fill
    // across whole stored rows would overwrite parent pixels beside the window.
    std::fill(row, row + width, colour);
  }
}

}  // namespace vistrel
