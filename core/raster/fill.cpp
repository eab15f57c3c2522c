// fillRect and drawMask: one colour onto a bitmap, over a clipped rectangle
// or through an 8-bit coverage mask. Copy at the weights 256, 128, 64 and
// 192 has exact word-level forms of its own.
#include "raster/fill.h"

#include <algorithm>

#include "raster/blend_arithmetic.h"

namespace vistrel {

namespace {

// Calls pixelOperation(pixel) for every pixel of the (already clipped)
// rectangle; row order does not matter for these operations.
template <class PixelOperation>
void forEachPixel(PixelBitmap& dest, int x, int y, int w, int h, PixelOperation&& pixelOperation) {
  Pixel* row = rowAddress(dest, y) + x;
  const std::ptrdiff_t stride = rowStride(dest);
  for (int j = 0; j < h; ++j, row += stride) {
    for (int i = 0; i < w; ++i) row[i] = pixelOperation(row[i]);
  }
}

// Applies wordOperation to every word of the (already clipped) rectangle.
template <class WordOperation>
void forEachWord(PixelBitmap& dest, int x, int y, int w, int h, WordOperation&& wordOperation) {
  Pixel* row = rowAddress(dest, y) + x;
  const std::ptrdiff_t stride = rowStride(dest);
  for (int j = 0; j < h; ++j, row += stride) transformWords(row, w, wordOperation);
}

// The exact shortcuts of Copy on whole words; false when ia has none.
bool fillCopyShortcut(PixelBitmap& dest, int x, int y, int w, int h, Pixel q, int ia) {
  switch (ia) {
    case 256:
      // (d & 0) | q is q in the type of d, a word or a vector of words.
      forEachWord(dest, x, y, w, h, [q](auto d) { return (d & 0u) | q; });
      return true;
    case 128: {
      const Pixel half = q >> 1 & 0x7F7F7F7F;
      forEachWord(dest, x, y, w, h, [half](auto d) { return half + (d >> 1 & 0x7F7F7F7Fu); });
      return true;
    }
    case 64: {
      const Pixel quarter = q >> 2 & 0x3F3F3F3F;
      forEachWord(dest, x, y, w, h,
                  [quarter](auto d) { return quarter + (d >> 1 & 0x7F7F7F7Fu) + (d >> 2 & 0x3F3F3F3Fu); });
      return true;
    }
    case 192: {
      const Pixel threeQuarters = (q >> 1 & 0x7F7F7F7F) + (q >> 2 & 0x3F3F3F3F);
      forEachWord(dest, x, y, w, h, [threeQuarters](auto d) { return threeQuarters + (d >> 2 & 0x3F3F3F3Fu); });
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void fillRect(PixelBitmap* dest, int x, int y, int w, int h, Pixel colour, float alpha, BlendMode mode) {
  if (dest == nullptr) return;
  double strength = alpha;
  if ((mode & UseSourceAlpha) != 0) strength = strength * alphaOf(colour) / 255.0;
  // Clipped in 64 bits so that extreme arguments cannot overflow.
  long long left = x, top = y, width = w, height = h;
  if (left < 0) {
    width += left;
    left = 0;
  }
  if (top < 0) {
    height += top;
    top = 0;
  }
  if (strength == 0.0 || dest->getBits() == nullptr || dest->getRowSpan() == 0 || width <= 0 || height <= 0 ||
      left >= dest->getWidth() || top >= dest->getHeight())
    return;
  width = std::min<long long>(width, dest->getWidth() - left);
  height = std::min<long long>(height, dest->getHeight() - top);
  const int fx = static_cast<int>(left), fy = static_cast<int>(top);
  const int fw = static_cast<int>(width), fh = static_cast<int>(height);

  const int ia = weightFromAlpha(strength);
  const BlendMode operation = mode & OperationMask;
  if (operation == Copy && fillCopyShortcut(*dest, fx, fy, fw, fh, colour, ia)) return;
  if (ia == 0 || (operation == Copy && ia < 0)) return;
  // The alpha channel's source is the weight itself, which may be 256.
  const SourceChannels source{blueOf(colour), greenOf(colour), redOf(colour), ia};
  visitOperation(operation, [&](auto op) {
    forEachPixel(*dest, fx, fy, fw, fh, [&](Pixel d) { return blendWeighted<decltype(op)::value>(d, source, ia); });
  });
}

void drawMask(PixelBitmap* dest, int x, int y, Pixel colour, const std::uint8_t* mask, int maskWidth, int maskRowSpan,
              int maskHeight, float alpha, BlendMode mode) {
  if (dest == nullptr || mask == nullptr) return;
  const int ia = weightFromAlpha(alpha);
  if (x <= -static_cast<long long>(maskWidth) || y <= -static_cast<long long>(maskHeight)) return;
  int firstColumn = 0, firstRow = 0;
  if (x < 0) {
    firstColumn = -x;
    maskWidth += x;
    x = 0;
  }
  if (y < 0) {
    firstRow = -y;
    maskHeight += y;
    y = 0;
  }
  if (maskWidth < 0 || maskHeight < 0 || x >= dest->getWidth() || y >= dest->getHeight()) return;
  const int width = std::min(maskWidth, dest->getWidth() - x);
  const int height = std::min(maskHeight, dest->getHeight() - y);
  if (width <= 0 || height <= 0 || dest->getBits() == nullptr) return;
  const BlendMode operation = mode & OperationMask;
  if (ia == 0 || (operation == Copy && ia < 0)) return;

  visitOperation(operation, [&](auto op) {
    Pixel* row = rowAddress(*dest, y) + x;
    const std::ptrdiff_t stride = rowStride(*dest);
    const std::uint8_t* maskRow = mask + static_cast<std::ptrdiff_t>(firstRow) * maskRowSpan + firstColumn;
    for (int j = 0; j < height; ++j, row += stride, maskRow += maskRowSpan) {
      for (int i = 0; i < width; ++i) {
        const int coverage = maskRow[i];
        if (coverage != 0) row[i] = blendWeighted<decltype(op)::value>(row[i], colour, coverage * ia / FullWeight);
      }
    }
  });
}

void drawMask(PixelBitmap* dest, int x, int y, Pixel colour, const std::uint8_t* mask, int maskWidth, int maskHeight,
              float alpha, BlendMode mode) {
  drawMask(dest, x, y, colour, mask, maskWidth, maskWidth, maskHeight, alpha, mode);
}

}  // namespace vistrel
