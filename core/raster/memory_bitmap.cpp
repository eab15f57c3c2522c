// MemoryBitmap: heap pixels with row alignment, a 64-byte aligned first row
// and a block that never shrinks while the bitmap lives.
#include "raster/memory_bitmap.h"

#include <cstdint>
#include <cstdlib>

namespace vistrel {

namespace {

// Every block carries 63 spare bytes so that rounding its address up to a
// multiple of 64 stays inside it.
constexpr int AlignmentSlack = 63;

int alignMaskFor(int rowAlignment) {
  if (rowAlignment < 2) return 0;
  const int lowestBit = rowAlignment & -rowAlignment;
  return lowestBit > 16 ? 15 : lowestBit - 1;
}

}  // namespace

MemoryBitmap::MemoryBitmap(int newWidth, int newHeight, int rowAlignment) : alignMask(alignMaskFor(rowAlignment)) {
  resize(newWidth, newHeight);
}

MemoryBitmap::~MemoryBitmap() { std::free(block); }

Pixel* MemoryBitmap::getBits() const {
  if (block == nullptr) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  return reinterpret_cast<Pixel*>((address + AlignmentSlack) & ~static_cast<std::uintptr_t>(AlignmentSlack));
}

long long MemoryBitmap::bytesFor(int newWidth, int newHeight) const {
  if (newWidth <= 0 || newHeight <= 0) return 0;
  const long long span = (static_cast<long long>(newWidth) + alignMask) & ~static_cast<long long>(alignMask);
  if (span > MaxBitmapBytes / 4 / newHeight) return -1;
  return span * newHeight * 4;
}

void MemoryBitmap::release() {
  std::free(block);
  block = nullptr;
  capacity = 0;
  width = 0;
  height = 0;
}

bool MemoryBitmap::resize(int newWidth, int newHeight) {
  if (newWidth == width && newHeight == height) return false;
  const long long size = bytesFor(newWidth, newHeight);
  if (size <= 0) {  // empty, or beyond what a bitmap may hold
    release();
    return true;
  }
  width = newWidth;
  height = newHeight;
  if (block != nullptr && size <= capacity) return true;
  if (block != nullptr) {
    // Grow with 25 % headroom; if that cannot be had, try the exact size.
    long long grown = size + size / 4;
    if (grown > MaxBitmapBytes) grown = size;
    auto* moved = static_cast<unsigned char*>(std::realloc(block, static_cast<std::size_t>(grown) + AlignmentSlack));
    if (moved != nullptr) {
      block = moved;
      capacity = static_cast<int>(grown);
    } else {
      std::free(block);
      block = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size) + AlignmentSlack));
      capacity = static_cast<int>(size);
    }
  } else {
    block = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size) + AlignmentSlack));
    capacity = static_cast<int>(size);
  }
  if (block == nullptr) release();
  return true;
}

}  // namespace vistrel
