// SubBitmap: a clipped window that addresses its parent's rows, bottom-up
// parents included.
#include "raster/sub_bitmap.h"

#include <algorithm>

namespace vistrel {

SubBitmap::SubBitmap(const PixelBitmap* parentBitmap, int left, int top, int newWidth, int newHeight)
    : x(std::max(left, 0)), y(std::max(top, 0)), parent(parentBitmap) {
  resize(newWidth, newHeight);
}

bool SubBitmap::resize(int newWidth, int newHeight) {
  width = 0;
  height = 0;
  if (parent != nullptr && x < parent->getWidth() && y < parent->getHeight()) {
    width = std::max(0, std::min(newWidth, parent->getWidth() - x));
    height = std::max(0, std::min(newHeight, parent->getHeight() - y));
  }
  return true;
}

Pixel* SubBitmap::getBits() const {
  if (parent == nullptr || parent->getBits() == nullptr) return nullptr;
  // For a bottom-up parent the window's first stored row is its last row as
  // seen, so the window's own bottom-up addressing lands inside the parent.
  const int storedRow = parent->isFlipped() ? parent->getHeight() - y - height : y;
  return parent->getBits() + x + static_cast<std::ptrdiff_t>(storedRow) * parent->getRowSpan();
}

std::intptr_t SubBitmap::extended(int code, void* data) const {
  return parent != nullptr ? parent->extended(code, data) : 0;
}

}  // namespace vistrel
