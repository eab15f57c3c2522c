// drawCircle: the fixed stamps for the smallest radii, and the antialiased
// and whole-pixel outlines computed one octant row at a time for the rest.
// Pixels are written in a fixed order, which matters where an outline
// touches a pixel twice.
#include "raster/circle.h"

#include <cmath>
#include <cstddef>

#include "raster/blend_arithmetic.h"
#include "raster/circle_stamps.h"
#include "raster/fill.h"
#include "raster/float_to_int.h"

namespace vistrel {

namespace {

// The antialiased outline: axis pixels first, then per row y of the octant
// an outer pixel of weight w and an inner one of weight ia - w, mirrored.
// plot(x, y, weight) receives every write in order.
template <class Plot>
void antialiasedOutline(double cx, double cy, double r, int ia, Plot&& plot) {
  const int xc = static_cast<int>(cx + 0.5);
  const int yc = static_cast<int>(cy + 0.5);
  const int radius = static_cast<int>(r);
  const int axisOuter = static_cast<int>(ia * (r - std::floor(r)));
  const int axisInner = ia - axisOuter;

  plot(xc, yc - radius - 1, axisOuter);
  plot(xc, yc + radius + 1, axisOuter);
  plot(xc - radius - 1, yc, axisOuter);
  plot(xc + radius + 1, yc, axisOuter);
  plot(xc, yc - radius, axisInner);
  plot(xc + radius, yc, axisInner);
  plot(xc, yc + radius, axisInner);
  plot(xc - radius, yc, axisInner);

  for (int y = 1; static_cast<double>(y) * y <= r * r; ++y) {
    const double x = std::sqrt(r * r - static_cast<double>(y) * y);
    const int limit = static_cast<int>(x + 0.5);
    if (y > limit) break;
    const int whole = static_cast<int>(x);
    const int outer = static_cast<int>(ia * (x - std::floor(x)));
    const int inner = ia - outer;
    // Where y reaches the limit the row meets the diagonal; the pixels left
    // out there would repeat the other octant's.
    const bool beforeDiagonal = y != limit;

    plot(xc - y, yc - whole - 1, outer);
    plot(xc - y, yc + whole + 1, outer);
    plot(xc + y, yc - whole - 1, outer);
    plot(xc + y, yc + whole + 1, outer);
    if (beforeDiagonal) {
      plot(xc - whole - 1, yc - y, outer);
      plot(xc + whole + 1, yc - y, outer);
      plot(xc - whole - 1, yc + y, outer);
      plot(xc + whole + 1, yc + y, outer);
    }
    plot(xc - whole, yc - y, inner);
    plot(xc + whole, yc - y, inner);
    plot(xc - y, yc + whole, inner);
    plot(xc + y, yc + whole, inner);
    if (beforeDiagonal) {
      plot(xc - y, yc - whole, inner);
      plot(xc + y, yc - whole, inner);
      plot(xc - whole, yc + y, inner);
      plot(xc + whole, yc + y, inner);
    }
  }
}

// The whole-pixel outline of radius trunc(r + 0.5): the four axis pixels,
// then a midpoint walk over one octant mirrored to all eight. plot(x, y)
// receives every write.
template <class Plot>
void wholePixelOutline(double cx, double cy, double r, Plot&& plot) {
  const int xc = static_cast<int>(cx + 0.5);
  const int yc = static_cast<int>(cy + 0.5);
  const int radius = static_cast<int>(r + 0.5);

  plot(xc, yc - radius);
  plot(xc + radius, yc);
  plot(xc, yc + radius);
  plot(xc - radius, yc);

  int x = 0;
  int y = radius;
  int decision = 1 - radius;
  while (x < y) {
    if (decision < 0) {
      decision += 2 * x + 3;
    } else {
      decision += 2 * (x - y) + 5;
      --y;
    }
    ++x;
    if (x > y) break;
    plot(xc + x, yc - y);
    plot(xc - x, yc - y);
    plot(xc + x, yc + y);
    plot(xc - x, yc + y);
    if (x == y) break;  // on the diagonal the mirrored octant is the same
    plot(xc + y, yc - x);
    plot(xc - y, yc - x);
    plot(xc + y, yc + x);
    plot(xc - y, yc + x);
  }
}

}  // namespace

void drawCircle(PixelBitmap* dest, float cx, float cy, float r, Pixel colour, float alpha, BlendMode mode,
                CircleOutline outline) {
  if (dest == nullptr) return;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || r > MaxCircleRadius) return;

  if (const CircleStamp* stamp = findCircleStamp(r)) {
    const std::uint8_t* mask = outline == CircleOutline::Antialiased ? stamp->antialiased : stamp->wholePixels;
    drawMask(dest, truncateToInt(cx - r), truncateToInt(cy - r), colour, mask, stamp->size, stamp->size, alpha, mode);
    return;
  }

  const int width = dest->getWidth();
  const int height = dest->getHeight();
  Pixel* const bits = dest->getBits();
  const std::ptrdiff_t span = dest->getRowSpan();
  // From here on y counts stored rows: a flipped bitmap's rows are reached by
  // flipping the centre once.
  const double centreX = cx;
  const double centreY = dest->isFlipped() ? (height - 1) - static_cast<double>(cy) : cy;
  const double radius = r;

  const int ia = weightFromAlpha(alpha);
  if (ia == 0 || width <= 0 || height <= 0 || radius < 0 || bits == nullptr) return;
  // A ring wholly outside the bitmap writes nothing; leaving early also keeps
  // every coordinate below well inside the int range.
  if (centreX + radius + 3 < 0 || centreY + radius + 3 < 0 || centreX - radius - 3 >= width ||
      centreY - radius - 3 >= height) {
    return;
  }
  // When the ring stays two pixels inside the bitmap no write needs a test.
  const bool clipNeeded = centreX - radius - 2 < 0 || centreY - radius - 2 < 0 || centreX + radius + 2 >= width ||
                          centreY + radius + 2 >= height;
  const auto pixelAt = [&](int x, int y) -> Pixel* {
    if (clipNeeded && (x < 0 || y < 0 || x >= width || y >= height)) return nullptr;
    return bits + y * span + x;
  };

  const BlendMode operation = mode & OperationMask;
  if (outline == CircleOutline::Antialiased) {
    if (operation == Copy && ia < 0) return;
    visitOperation(operation, [&](auto op) {
      antialiasedOutline(centreX, centreY, radius, ia, [&](int x, int y, int weight) {
        if (Pixel* p = pixelAt(x, y)) *p = blendWeighted<op.value>(*p, colour, weight);
      });
    });
    return;
  }

  if (operation == Copy) {
    if (ia <= 0) return;
    if (ia == FullWeight) {
      wholePixelOutline(centreX, centreY, radius, [&](int x, int y) {
        if (Pixel* p = pixelAt(x, y)) *p = colour;
      });
    } else if (ia == FullWeight / 2) {
      // Half strength averages each channel, rounding down.
      wholePixelOutline(centreX, centreY, radius, [&](int x, int y) {
        if (Pixel* p = pixelAt(x, y))
          *p = (*p >> 1 & 0x7F7F7F7F) + (colour >> 1 & 0x7F7F7F7F) + (*p & colour & 0x01010101);
      });
    } else {
      wholePixelOutline(centreX, centreY, radius, [&](int x, int y) {
        if (Pixel* p = pixelAt(x, y)) *p = blendWeighted<Copy>(*p, colour, ia);
      });
    }
    return;
  }
  visitOperation(operation, [&](auto op) {
    wholePixelOutline(centreX, centreY, radius, [&](int x, int y) {
      if (Pixel* p = pixelAt(x, y)) *p = blendWeighted<op.value>(*p, colour, ia);
    });
  });
}

}  // namespace vistrel
