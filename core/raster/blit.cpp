// blitRect and its two front ends: clipping a source rectangle against both
// bitmaps, then moving the rows with the mode's arithmetic. Plain Copy at
// full and half strength has exact word-level forms of its own.
#include "raster/blit.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "raster/blend_arithmetic.h"

namespace vistrel {

namespace {

// The clipped rectangle to move: w x h pixels from (sx, sy) of the source
// to (dx, dy) of the destination.
struct ClippedBlit {
  int dx, dy, sx, sy, w, h;
};

// Clips in 64 bits so that extreme coordinates cannot overflow; within the
// int range the result is the same as clipping in int.
bool clipBlit(const PixelBitmap& dest, const PixelBitmap& src, long long dx, long long dy, const BlitRect* rect,
              ClippedBlit& out) {
  long long left = 0, top = 0, right = src.getWidth(), bottom = src.getHeight();
  if (rect != nullptr) {
    left = rect->left;
    top = rect->top;
    right = rect->right;
    bottom = rect->bottom;
  }
  if (left < 0) {
    dx -= left;
    left = 0;
  }
  if (top < 0) {
    dy -= top;
    top = 0;
  }
  right = std::min<long long>(right, src.getWidth());
  bottom = std::min<long long>(bottom, src.getHeight());
  if (dx < 0) {
    left -= dx;
    dx = 0;
  }
  if (dy < 0) {
    top -= dy;
    dy = 0;
  }
  if (right <= left || bottom <= top || dx >= dest.getWidth() || dy >= dest.getHeight()) return false;
  right = std::min(right, left + dest.getWidth() - dx);
  bottom = std::min(bottom, top + dest.getHeight() - dy);
  if (right <= left || bottom <= top) return false;
  out = {static_cast<int>(dx),  static_cast<int>(dy),           static_cast<int>(left),
         static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
  return true;
}

// Walks the clipped rectangle row by row, top to bottom as seen, handing
// each destination and source row to rowOperation(destRow, srcRow, width).
template <class RowOperation>
void forEachRow(PixelBitmap& dest, const PixelBitmap& src, const ClippedBlit& c, RowOperation&& rowOperation) {
  Pixel* destRow = rowAddress(dest, c.dy) + c.dx;
  const Pixel* srcRow = rowAddress(src, c.sy) + c.sx;
  const std::ptrdiff_t destStride = rowStride(dest);
  const std::ptrdiff_t srcStride = rowStride(src);
  for (int y = 0; y < c.h; ++y, destRow += destStride, srcRow += srcStride) rowOperation(destRow, srcRow, c.w);
}

void copyChannel(PixelBitmap& dest, const PixelBitmap& src, const ClippedBlit& c, BlendMode mode) {
  const unsigned destShift = ((mode >> 2) & 3) * 8;
  const unsigned srcShift = (mode & 3) * 8;
  const Pixel keep = ~(Pixel{0xFF} << destShift);
  forEachRow(dest, src, c, [&](Pixel* d, const Pixel* s, int w) {
    for (int x = 0; x < w; ++x) d[x] = (d[x] & keep) | (((s[x] >> srcShift) & 0xFF) << destShift);
  });
}

// Copy at full strength. When both rectangles are whole runs of rows stored
// the same way and do not overlap, they are one block of memory each and go
// in one copy; otherwise row by row, with memmove since a bitmap may be
// blitted onto itself.
void copyRows(PixelBitmap& dest, const PixelBitmap& src, const ClippedBlit& c) {
  const std::ptrdiff_t stride = rowStride(dest);
  if (stride == rowStride(src) && (stride == c.w || stride == -c.w)) {
    const int firstStoredRow = stride > 0 ? 0 : c.h - 1;
    Pixel* d = rowAddress(dest, c.dy + firstStoredRow) + c.dx;
    const Pixel* s = rowAddress(src, c.sy + firstStoredRow) + c.sx;
    const std::size_t count = static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h);
    const auto destStart = reinterpret_cast<std::uintptr_t>(d);
    const auto srcStart = reinterpret_cast<std::uintptr_t>(s);
    const std::size_t bytes = sizeof(Pixel) * count;
    if (destStart + bytes <= srcStart || srcStart + bytes <= destStart) {
      std::memcpy(d, s, bytes);
      return;
    }
  }
  forEachRow(dest, src, c, [](Pixel* d, const Pixel* s, int w) { std::memmove(d, s, sizeof(Pixel) * w); });
}

}  // namespace

void blitRect(PixelBitmap* dest, const PixelBitmap* src, int dx, int dy, const BlitRect* rect, float alpha,
              BlendMode mode) {
  if (dest == nullptr || src == nullptr || alpha == 0.0f) return;
  ClippedBlit c;
  if (!clipBlit(*dest, *src, dx, dy, rect, c)) return;
  if (dest->getBits() == nullptr || src->getBits() == nullptr) return;

  if ((mode & OperationMask) >= ChannelCopy) {
    copyChannel(*dest, *src, c, mode);
    return;
  }
  const BlendMode modeAndFlag = mode & OperationAndFlagMask;
  if (modeAndFlag == Copy && alpha == 1.0f) {
    copyRows(*dest, *src, c);
    return;
  }
  if (modeAndFlag == Copy && alpha == 0.5f) {
    forEachRow(*dest, *src, c, [](Pixel* d, const Pixel* s, int w) {
      combineWords(d, s, w, [](auto dw, auto sw) { return (sw >> 1 & 0x7F7F7F7Fu) + (dw >> 1 & 0x7F7F7F7Fu); });
    });
    return;
  }
  const int ia = weightFromAlpha(alpha);
  if (ia == 0) return;
  if (modeAndFlag == Copy && ia < 0) return;
  visitBlitMode(modeAndFlag, [&](auto blendMode) {
    constexpr BlendMode Mode = decltype(blendMode)::value;
    forEachRow(*dest, *src, c, [ia](Pixel* d, const Pixel* s, int w) {
      for (int x = 0; x < w; ++x) d[x] = blendBlit<Mode>(d[x], s[x], ia);
    });
  });
}

void blit(PixelBitmap* dest, const PixelBitmap* src, int dx, int dy, int sx, int sy, int w, int h, float alpha,
          BlendMode mode) {
  // sx + w may leave the int range; the far edges saturate instead.
  const auto farEdge = [](int start, int size) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(start) + size, INT_MIN, INT_MAX));
  };
  const BlitRect rect{sx, sy, farEdge(sx, w), farEdge(sy, h)};
  blitRect(dest, src, dx, dy, &rect, alpha, mode);
}

void copyBitmap(PixelBitmap* dest, const PixelBitmap* src) {
  if (dest == nullptr || src == nullptr) return;
  dest->resize(src->getWidth(), src->getHeight());
  blitRect(dest, src, 0, 0, nullptr, 1.0f, Copy);
}

}  // namespace vistrel
