// compareBitmaps: whether two frames differ under a bit mask and, on
// request, the bounding box of the difference. It runs on every capture
// tick, so rows are first tested with a plain byte comparison, rows that
// differ are scanned under the mask in vector blocks, and between the first
// and last changed rows only the columns outside the box found so far are
// looked at.
#include "raster/compare.h"

#include <cstring>

namespace vistrel {

namespace {

constexpr std::uint32_t ExactMask = 0xFFFFFFFF;

// Sixteen bytes of pixels as two 64-bit lanes. A vector type of the
// compiler's own rather than a loop it may or may not vectorise: the scan
// of unchanged rows must run at memory speed on every build.
using Lanes = std::uint64_t __attribute__((vector_size(16)));
constexpr int LanePixels = 4;
// Pixels tested together before looking for the one that differs.
constexpr int BlockPixels = 8 * LanePixels;

Lanes loadLanes(const Pixel* p) {
  Lanes lanes;
  std::memcpy(&lanes, p, sizeof lanes);
  return lanes;
}

Lanes xorAt(const Pixel* a, const Pixel* b, int lane) {
  return loadLanes(a + lane * LanePixels) ^ loadLanes(b + lane * LanePixels);
}

// The mask is applied once to the OR of all the differences: (x & m) | (y &
// m) = (x | y) & m. The ORs are paired so that no long chain of them forms.
bool blockDiffers(const Pixel* a, const Pixel* b, Lanes mask) {
  const Lanes low = (xorAt(a, b, 0) | xorAt(a, b, 1)) | (xorAt(a, b, 2) | xorAt(a, b, 3));
  const Lanes high = (xorAt(a, b, 4) | xorAt(a, b, 5)) | (xorAt(a, b, 6) | xorAt(a, b, 7));
  const Lanes any = (low | high) & mask;
  return (any[0] | any[1]) != 0;
}

Lanes lanesOf(std::uint32_t mask) {
  const std::uint64_t wide = static_cast<std::uint64_t>(mask) << 32 | mask;
  return Lanes{wide, wide};
}

// Most rows of consecutive frames are byte for byte the same, and the
// library's block comparison is the fastest way to see that; only rows that
// differ somewhere are scanned under the mask.
bool sameBytes(const Pixel* a, const Pixel* b, int begin, int end) {
  return begin >= end || std::memcmp(a + begin, b + begin, sizeof(Pixel) * (end - begin)) == 0;
}

bool differs(Pixel p, Pixel q, std::uint32_t mask) { return ((p ^ q) & mask) != 0; }

// First column in [begin, end) where the rows differ, or -1.
int firstDifference(const Pixel* a, const Pixel* b, int begin, int end, std::uint32_t mask) {
  if (sameBytes(a, b, begin, end)) return -1;
  const Lanes laneMask = lanesOf(mask);
  int x = begin;
  for (; x + BlockPixels <= end; x += BlockPixels) {
    if (blockDiffers(a + x, b + x, laneMask)) break;
  }
  for (; x < end; ++x) {
    if (differs(a[x], b[x], mask)) return x;
  }
  return -1;
}

// Last column in [begin, end) where the rows differ, or -1.
int lastDifference(const Pixel* a, const Pixel* b, int begin, int end, std::uint32_t mask) {
  if (sameBytes(a, b, begin, end)) return -1;
  const Lanes laneMask = lanesOf(mask);
  int x = end;
  for (; x - BlockPixels >= begin; x -= BlockPixels) {
    if (blockDiffers(a + x - BlockPixels, b + x - BlockPixels, laneMask)) break;
  }
  for (; x > begin; --x) {
    if (differs(a[x - 1], b[x - 1], mask)) return x - 1;
  }
  return -1;
}

// Equal sizes, both with pixels: the bounding box of the differences.
int findChangedRect(const PixelBitmap& a, const PixelBitmap& b, std::uint32_t mask, DiffRect& out) {
  const int width = a.getWidth();
  const int height = a.getHeight();
  const auto rowA = [&](int y) { return rowAddress(a, y); };
  const auto rowB = [&](int y) { return rowAddress(b, y); };

  int top = 0, left = -1;
  for (; top < height; ++top) {
    left = firstDifference(rowA(top), rowB(top), 0, width, mask);
    if (left >= 0) break;
  }
  if (left < 0) {
    out = {0, 0, 0, 0};
    return 0;
  }
  int right = lastDifference(rowA(top), rowB(top), left, width, mask);

  int bottom = height - 1;
  for (; bottom > top; --bottom) {
    const int first = firstDifference(rowA(bottom), rowB(bottom), 0, width, mask);
    if (first < 0) continue;
    if (first < left) left = first;
    const int last = lastDifference(rowA(bottom), rowB(bottom), right + 1, width, mask);
    if (last >= 0) right = last;
    break;
  }

  for (int y = top + 1; y < bottom && (left > 0 || right < width - 1); ++y) {
    const Pixel* pa = rowA(y);
    const Pixel* pb = rowB(y);
    if (left > 0) {
      const int first = firstDifference(pa, pb, 0, left, mask);
      if (first >= 0) left = first;
    }
    if (right < width - 1) {
      const int last = lastDifference(pa, pb, right + 1, width, mask);
      if (last >= 0) right = last;
    }
  }
  out = {left, top, right - left + 1, bottom - top + 1};
  return 1;
}

// Exact comparison without a box: the first non-zero byte difference, lowest
// address first, rows top to bottom as seen.
int compareBytes(const PixelBitmap& a, const PixelBitmap& b) {
  const int width = a.getWidth();
  for (int y = 0; y < a.getHeight(); ++y) {
    const Pixel* pa = rowAddress(a, y);
    const Pixel* pb = rowAddress(b, y);
    const int x = firstDifference(pa, pb, 0, width, ExactMask);
    if (x < 0) continue;
    const auto* bytesA = reinterpret_cast<const unsigned char*>(pa + x);
    const auto* bytesB = reinterpret_cast<const unsigned char*>(pb + x);
    for (int i = 0; i < 4; ++i) {
      if (bytesA[i] != bytesB[i]) return bytesA[i] - bytesB[i];
    }
  }
  return 0;
}

bool anyDifference(const PixelBitmap& a, const PixelBitmap& b, std::uint32_t mask) {
  for (int y = 0; y < a.getHeight(); ++y) {
    if (firstDifference(rowAddress(a, y), rowAddress(b, y), 0, a.getWidth(), mask) >= 0) return true;
  }
  return false;
}

}  // namespace

int compareBitmaps(const PixelBitmap* a, const PixelBitmap* b, std::uint32_t mask, DiffRect* out) {
  if (a == nullptr) return b == nullptr ? 0 : -1;
  if (b == nullptr) return 1;
  if (a->getWidth() != b->getWidth()) return b->getWidth() - a->getWidth();
  if (a->getHeight() != b->getHeight()) return b->getHeight() - a->getHeight();

  const int width = a->getWidth();
  const int height = a->getHeight();
  if (width <= 0 || height <= 0) {
    if (out != nullptr) *out = {0, 0, 0, 0};
    return 0;
  }
  // Equal sizes but pixel memory on one side only (a failed allocation):
  // nothing can match, so the whole area counts as changed.
  const bool pixelsA = a->getBits() != nullptr;
  const bool pixelsB = b->getBits() != nullptr;
  if (!pixelsA || !pixelsB) {
    if (out != nullptr) *out = pixelsA == pixelsB ? DiffRect{0, 0, 0, 0} : DiffRect{0, 0, width, height};
    return pixelsA == pixelsB ? 0 : 1;
  }

  if (out != nullptr) return findChangedRect(*a, *b, mask, *out);
  if (mask == ExactMask) return compareBytes(*a, *b);
  return anyDifference(*a, *b, mask) ? 1 : 0;
}

}  // namespace vistrel
