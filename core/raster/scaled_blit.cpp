// scaledBlit: float source rectangles resampled onto integer destination
// rectangles. Steps and clipping are set up once in floating point; the
// loops run on 16.16 fixed-point source positions (held in 64 bits, so far
// positions cannot overflow) and need no bounds tests beyond the bilinear
// filter's last row and column.
#include "raster/scaled_blit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/blend_arithmetic.h"
#include "raster/blit.h"
#include "raster/float_to_int.h"

namespace vistrel {

namespace {

constexpr std::int64_t FixedOne = 65536;
// The no-scaling fall-through: sizes this close count as equal, and with
// filtering the source position must be this close to a whole pixel.
constexpr float SameSizeTolerance = 0.001f;
constexpr float WholePixelTolerance = 0.03f;
// Reductions at least this strong (in both directions) use the smoothing
// kernel when filtering is selected.
constexpr float StrongReduction = 1.7f;
// Steps up to this use a 3 x 3 kernel, larger ones 5 x 5.
constexpr std::int64_t SmallKernelStepLimit = 3 * FixedOne;

std::int64_t floorDivide(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

std::int64_t ceilDivide(std::int64_t numerator, std::int64_t denominator) {
  return -floorDivide(-numerator, denominator);
}

// Narrows the destination steps [first, end) to those whose fixed-point
// source position start + i * step lies inside [0, pixels << 16), that is
// whose whole-pixel part is a source pixel. Positions are monotonic in i, so
// the steps kept are contiguous.
void clipToSource(std::int64_t start, std::int64_t step, std::int64_t pixels, std::int64_t& first, std::int64_t& end) {
  const std::int64_t limit = pixels * FixedOne;
  if (step > 0) {
    if (start < 0) first = std::max(first, ceilDivide(-start, step));
    end = std::min(end, floorDivide(limit - 1 - start, step) + 1);
  } else if (step < 0) {
    if (start >= limit) first = std::max(first, ceilDivide(start - limit + 1, -step));
    end = std::min(end, floorDivide(start, -step) + 1);
  } else if (start < 0 || start >= limit) {
    end = first;
  }
}

// The clipped walk: count x rows destination pixels from (dx, dy), source
// positions from (px, py) in steps of (xStep, yStep), all in 16.16.
struct Walk {
  int dx, dy, columns, rows;
  std::int64_t px, py, xStep, yStep;
};

// The source's rows as seen, addressed without a virtual call per sample.
struct SourceView {
  explicit SourceView(const PixelBitmap& bitmap)
      : firstRow(rowAddress(bitmap, 0)),
        stride(rowStride(bitmap)),
        width(bitmap.getWidth()),
        height(bitmap.getHeight()) {}
  const Pixel* row(int y) const { return firstRow + y * stride; }

  const Pixel* firstRow;
  std::ptrdiff_t stride;
  int width, height;
};

Pixel nearestSample(const SourceView& source, std::int64_t x, std::int64_t y) {
  return source.row(static_cast<int>(y >> 16))[x >> 16];
}

// Bilinear interpolation of the four pixels around (x, y); the last column
// and row of the source interpolate along the other direction only.
Pixel bilinearSample(const SourceView& source, std::int64_t x, std::int64_t y) {
  const int x0 = static_cast<int>(x >> 16);
  const int y0 = static_cast<int>(y >> 16);
  const std::int64_t fx = x & 0xFFFF;
  const std::int64_t fy = y & 0xFFFF;
  const Pixel* row0 = source.row(y0);
  const bool lastColumn = x0 == source.width - 1;
  const bool lastRow = y0 == source.height - 1;
  if (lastColumn && lastRow) return row0[x0];

  std::int64_t w00, w10, w01, w11;
  Pixel p00 = row0[x0], p10 = 0, p01 = 0, p11 = 0;
  if (lastColumn) {
    p01 = source.row(y0 + 1)[x0];
    w00 = FixedOne - fy;
    w01 = fy;
    w10 = w11 = 0;
  } else if (lastRow) {
    p10 = row0[x0 + 1];
    w00 = FixedOne - fx;
    w10 = fx;
    w01 = w11 = 0;
  } else {
    const Pixel* row1 = source.row(y0 + 1);
    p10 = row0[x0 + 1];
    p01 = row1[x0];
    p11 = row1[x0 + 1];
    const std::int64_t h = (fx * fy) >> 16;
    w11 = h;
    w01 = fy - h;
    w10 = fx - h;
    w00 = FixedOne - fx - fy + h;
  }
  Pixel sample = 0;
  for (unsigned shift = 0; shift < 32; shift += 8) {
    const std::int64_t channel = (w00 * ((p00 >> shift) & 0xFF) + w10 * ((p10 >> shift) & 0xFF) +
                                  w01 * ((p01 >> shift) & 0xFF) + w11 * ((p11 >> shift) & 0xFF)) >>
                                 16;
    sample |= static_cast<Pixel>(channel & 0xFF) << shift;
  }
  return sample;
}

// The smoothing kernel of strong reductions: a square of taps around the
// source pixel, weighted by a separable tent that is 1.0 at the centre and
// falls off linearly to the kernel's edge. Taps outside the source are left
// out and the remaining weights renormalised.
Pixel smoothedSample(const SourceView& source, std::int64_t x, std::int64_t y, int halfTaps) {
  const int x0 = static_cast<int>(x >> 16);
  const int y0 = static_cast<int>(y >> 16);
  const std::int64_t falloff = FixedOne / (halfTaps + 1);
  std::int64_t sums[4] = {0, 0, 0, 0};
  std::int64_t total = 0;
  for (int oy = -halfTaps; oy <= halfTaps; ++oy) {
    const int ty = y0 + oy;
    if (ty < 0 || ty >= source.height) continue;
    const Pixel* row = source.row(ty);
    const std::int64_t wy = FixedOne - std::abs(oy) * falloff;
    for (int ox = -halfTaps; ox <= halfTaps; ++ox) {
      const int tx = x0 + ox;
      if (tx < 0 || tx >= source.width) continue;
      const std::int64_t weight = (wy * (FixedOne - std::abs(ox) * falloff)) >> 16;
      const Pixel p = row[tx];
      for (int c = 0; c < 4; ++c) sums[c] += weight * ((p >> (8 * c)) & 0xFF);
      total += weight;
    }
  }
  Pixel sample = 0;
  for (int c = 0; c < 4; ++c) sample |= static_cast<Pixel>(sums[c] / total) << (8 * c);
  return sample;
}

// Runs the destination rectangle of walk, taking each sample from
// sampler(x, y) at the fixed-point source position and combining it with
// the destination by the blit arithmetic of Mode.
template <BlendMode Mode, class Sampler>
void resample(PixelBitmap& dest, const Walk& walk, int ia, Sampler&& sampler) {
  Pixel* destRow = rowAddress(dest, walk.dy) + walk.dx;
  const std::ptrdiff_t stride = rowStride(dest);
  std::int64_t y = walk.py;
  for (int j = 0; j < walk.rows; ++j, y += walk.yStep, destRow += stride) {
    std::int64_t x = walk.px;
    for (int i = 0; i < walk.columns; ++i, x += walk.xStep) {
      destRow[i] = blendBlit<Mode>(destRow[i], sampler(x, y), ia);
    }
  }
}

}  // namespace

void scaledBlit(PixelBitmap* dest, const PixelBitmap* src, int dx, int dy, int dw, int dh, float sx, float sy, float sw,
                float sh, float alpha, BlendMode mode) {
  if (dest == nullptr || src == nullptr || dw == 0 || dh == 0 || alpha == 0.0f) return;
  // A source rectangle that is not a number has no pixels to sample.
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sw) || !std::isfinite(sh)) return;
  const bool filtered = (mode & FilterMask) == FilterSmooth;

  const auto nearWhole = [](float value) { return std::fabs(value - std::floor(value + 0.5f)) <= WholePixelTolerance; };
  if (std::fabs(sw - dw) < SameSizeTolerance && std::fabs(sh - dh) < SameSizeTolerance &&
      (!filtered || (nearWhole(sx) && nearWhole(sy)))) {
    const int left = truncateToInt(sx + 0.5);
    const int top = truncateToInt(sy + 0.5);
    const BlitRect rect{left, top, truncateToInt(static_cast<double>(left) + dw),
                        truncateToInt(static_cast<double>(top) + dh)};
    blitRect(dest, src, dx, dy, &rect, alpha, mode);
    return;
  }

  // Destination geometry in 64 bits: mirroring negates sizes that may be
  // the most negative int.
  std::int64_t destX = dx, destY = dy, destW = dw, destH = dh;
  if (destW < 0) {
    sx += sw;
    sw = -sw;
    destW = -destW;
    destX -= destW;
  }
  if (destH < 0) {
    sy += sh;
    sh = -sh;
    destH = -destH;
    destY -= destH;
  }
  const float xstep = sw / static_cast<float>(destW);
  const float ystep = sh / static_cast<float>(destH);
  // A mirrored walk starts one step in from the far edge, so that column i
  // samples where the unmirrored walk's column dw - 1 - i does; starting on
  // the edge itself would sample one pixel past the source.
  if (dw < 0) sx += xstep;
  if (dh < 0) sy += ystep;

  if (destX < 0) {
    sx -= static_cast<float>(destX) * xstep;
    destW += destX;
    destX = 0;
  }
  if (destY < 0) {
    sy -= static_cast<float>(destY) * ystep;
    destH += destY;
    destY = 0;
  }
  const int destWidth = dest->getWidth();
  const int destHeight = dest->getHeight();
  if (destW <= 0 || destH <= 0 || destX >= destWidth || destY >= destHeight) return;
  destW = std::min(destW, destWidth - destX);
  destH = std::min(destH, destHeight - destY);

  const std::int64_t xStep = truncateToInt64(static_cast<double>(xstep) * FixedOne);
  const std::int64_t yStep = truncateToInt64(static_cast<double>(ystep) * FixedOne);
  std::int64_t px = truncateToInt64(static_cast<double>(sx) * FixedOne);
  std::int64_t py = truncateToInt64(static_cast<double>(sy) * FixedOne);

  std::int64_t firstColumn = 0, endColumn = destW, firstRow = 0, endRow = destH;
  clipToSource(px, xStep, src->getWidth(), firstColumn, endColumn);
  clipToSource(py, yStep, src->getHeight(), firstRow, endRow);
  if (firstColumn >= endColumn || firstRow >= endRow) return;
  if (dest->getBits() == nullptr || src->getBits() == nullptr) return;
  const Walk walk{static_cast<int>(destX + firstColumn),
                  static_cast<int>(destY + firstRow),
                  static_cast<int>(endColumn - firstColumn),
                  static_cast<int>(endRow - firstRow),
                  px + firstColumn * xStep,
                  py + firstRow * yStep,
                  xStep,
                  yStep};

  const int ia = weightFromAlpha(alpha);
  const BlendMode modeAndFlag = mode & OperationAndFlagMask;
  if (ia == 0 || (modeAndFlag == Copy && ia < 0)) return;

  const SourceView source(*src);
  const bool strongReduction = filtered && xstep >= StrongReduction && ystep >= StrongReduction;
  const int halfTaps = std::max(xStep, yStep) <= SmallKernelStepLimit ? 1 : 2;
  visitBlitMode(modeAndFlag, [&](auto blendMode) {
    constexpr BlendMode Mode = decltype(blendMode)::value;
    if (strongReduction) {
      resample<Mode>(*dest, walk, ia,
                     [&](std::int64_t x, std::int64_t y) { return smoothedSample(source, x, y, halfTaps); });
    } else if (filtered) {
      resample<Mode>(*dest, walk, ia, [&](std::int64_t x, std::int64_t y) { return bilinearSample(source, x, y); });
    } else {
      resample<Mode>(*dest, walk, ia, [&](std::int64_t x, std::int64_t y) { return nearestSample(source, x, y); });
    }
  });
}

}  // namespace vistrel
