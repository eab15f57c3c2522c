// scaledBlit: the no-scaling fall-through, nearest and bilinear sampling,
// mirroring, clipping against both bitmaps, the smoothing kernel and the
// blend arithmetic on samples.
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "raster/blit.h"
#include "raster/memory_bitmap.h"
#include "raster/scaled_blit.h"
#include "raster/sub_bitmap.h"
#include "tests/support/flipped_bitmap.h"
#include "tests/support/pixel_at.h"

namespace vistrel {
namespace {

constexpr Pixel Untouched = 0x12345678;

using testing::at;

// A distinct opaque pixel for every (x, y) up to 4095 x 4095.
Pixel numbered(int x, int y) { return 0xFF000000 | static_cast<Pixel>(y) << 12 | static_cast<Pixel>(x); }

void fillNumbered(PixelBitmap& bitmap) {
  for (int y = 0; y < bitmap.getHeight(); ++y) {
    for (int x = 0; x < bitmap.getWidth(); ++x) rowAddress(bitmap, y)[x] = numbered(x, y);
  }
}

// A horizontal ramp: every channel of column x holds 10 * x.
void fillRamp(PixelBitmap& bitmap) {
  for (int y = 0; y < bitmap.getHeight(); ++y) {
    for (int x = 0; x < bitmap.getWidth(); ++x) {
      const int v = 10 * x;
      rowAddress(bitmap, y)[x] = makePixel(v, v, v, v);
    }
  }
}

TEST(ScaledBlit, DoublingMakesTwoByTwoBlocks) {
  MemoryBitmap source(320, 240, 4);
  fillNumbered(source);
  MemoryBitmap dest(640, 480, 4);
  clearBitmap(&dest, Untouched);
  scaledBlit(&dest, &source, 0, 0, 640, 480, 0.0f, 0.0f, 320.0f, 240.0f, 1.0f, Copy);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(at(dest, x, y), numbered(x / 2, y / 2)) << x << ", " << y;
  }
}

TEST(ScaledBlit, EqualSizesFallThroughToBlitUnlessFilteringAFraction) {
  MemoryBitmap source(30, 4, 4);
  fillRamp(source);
  MemoryBitmap viaScaled(12, 4, 4), viaBlit(12, 4, 4);
  clearBitmap(&viaScaled, Untouched);
  clearBitmap(&viaBlit, Untouched);
  scaledBlit(&viaScaled, &source, 1, 0, 10, 4, 10.4f, 0.0f, 10.0f, 4.0f, 1.0f, Copy);
  const BlitRect rect{10, 0, 20, 4};
  blitRect(&viaBlit, &source, 1, 0, &rect, 1.0f, Copy);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(at(viaScaled, x, 2), at(viaBlit, x, 2)) << x;

  // Filtering at 10.02 is still a whole pixel; at 10.4 it resamples:
  // fx = 26214, (39322 * 100 + 26214 * 110) >> 16 = 103.
  scaledBlit(&viaScaled, &source, 0, 0, 10, 4, 10.02f, 0.0f, 10.0f, 4.0f, 1.0f, Copy | FilterSmooth);
  EXPECT_EQ(at(viaScaled, 0, 2), makePixel(100, 100, 100, 100));
  scaledBlit(&viaScaled, &source, 0, 0, 10, 4, 10.4f, 0.0f, 10.0f, 4.0f, 1.0f, Copy | FilterSmooth);
  EXPECT_EQ(at(viaScaled, 0, 2), makePixel(103, 103, 103, 103));
}

TEST(ScaledBlit, BilinearHalfwayBetweenFourPixels) {
  MemoryBitmap source(3, 3, 4);
  clearBitmap(&source, 0);
  for (int x = 0; x < 3; ++x) rowAddress(source, 1)[x] = 0xFFFFFFFF;
  MemoryBitmap dest(2, 2, 4);
  clearBitmap(&dest, Untouched);
  scaledBlit(&dest, &source, 0, 0, 2, 2, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, Copy | FilterSmooth);
  EXPECT_EQ(at(dest, 0, 0), 0x7F7F7F7Fu);
  // At (1.0, 1.0) the sample is the pixel itself.
  EXPECT_EQ(at(dest, 1, 1), 0xFFFFFFFFu);
}

TEST(ScaledBlit, BilinearUsesOnlyExistingNeighboursInTheLastRowAndColumn) {
  MemoryBitmap source(4, 4, 4);
  fillRamp(source);
  rowAddress(source, 3)[3] = 0xFF0000FF;
  MemoryBitmap dest(8, 8, 4);
  clearBitmap(&dest, Untouched);
  scaledBlit(&dest, &source, 0, 0, 8, 8, 0.0f, 0.0f, 4.0f, 4.0f, 1.0f, Copy | FilterSmooth);
  // Last column (x0 = 3) in an inner row: only p00 and p01, both 30.
  EXPECT_EQ(at(dest, 7, 1), makePixel(30, 30, 30, 30));
  // Last row (y0 = 3): halfway between columns 1 and 2 of that row.
  EXPECT_EQ(at(dest, 3, 7), makePixel(15, 15, 15, 15));
  // Last column of the last row: the corner pixel alone.
  EXPECT_EQ(at(dest, 7, 7), 0xFF0000FFu);
}

TEST(ScaledBlit, NegativeSizesMirrorIntoTheSameRectangle) {
  MemoryBitmap source(8, 5, 4);
  fillNumbered(source);
  const struct {
    int dw, dh;
    float sw, sh;
    BlendMode filter;
  } cases[] = {
      {-16, 10, 8.0f, 5.0f, Copy},         {16, -10, 8.0f, 5.0f, Copy}, {-16, -10, 8.0f, 5.0f, Copy},
      {-16, 10, 8.0f, 5.0f, FilterSmooth}, {-8, 5, 8.0f, 5.0f, Copy},   {-32, 5, 8.0f, 5.0f, FilterSmooth},
  };
  for (const auto& c : cases) {
    const int w = std::abs(c.dw), h = std::abs(c.dh);
    MemoryBitmap forward(w, h, 4), mirrored(w, h, 4);
    clearBitmap(&forward, Untouched);
    clearBitmap(&mirrored, Untouched);
    scaledBlit(&forward, &source, 0, 0, w, h, 0.0f, 0.0f, c.sw, c.sh, 1.0f, c.filter);
    // A negative size extends the rectangle back from (dx, dy).
    scaledBlit(&mirrored, &source, c.dw < 0 ? w : 0, c.dh < 0 ? h : 0, c.dw, c.dh, 0.0f, 0.0f, c.sw, c.sh, 1.0f,
               c.filter);
    SCOPED_TRACE(::testing::Message() << c.dw << " x " << c.dh);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int fx = c.dw < 0 ? w - 1 - x : x;
        const int fy = c.dh < 0 ? h - 1 - y : y;
        ASSERT_EQ(at(mirrored, x, y), at(forward, fx, fy)) << x << ", " << y;
      }
    }
  }
}

TEST(ScaledBlit, DestinationClippingAdvancesTheSource) {
  MemoryBitmap source(10, 1, 4);
  fillNumbered(source);
  MemoryBitmap dest(20, 1, 4);
  clearBitmap(&dest, Untouched);
  // dx = -5 with xstep 0.5: the first five columns fall off the left and
  // sampling starts at source x 2.5.
  scaledBlit(&dest, &source, -5, 0, 20, 1, 0.0f, 0.0f, 10.0f, 1.0f, 1.0f, Copy);
  for (int x = 0; x < 15; ++x) EXPECT_EQ(at(dest, x, 0), numbered((x + 5) / 2, 0)) << x;
  for (int x = 15; x < 20; ++x) EXPECT_EQ(at(dest, x, 0), Untouched) << x;
}

TEST(ScaledBlit, PixelsSampledOutsideTheSourceStayUntouched) {
  MemoryBitmap source(10, 10, 4);
  fillNumbered(source);
  const struct {
    float sx, sw;
    int dw;
    BlendMode filter;
    int firstDrawn, endDrawn;
  } cases[] = {
      // Positions -1.5, -1.0, ... : the first three are left of the source.
      {-1.5f, 6.0f, 12, Copy, 3, 12},
      // Positions 0.5 ... 11.5: 9.5 still lies in the last column.
      {0.5f, 12.0f, 12, Copy | FilterSmooth, 0, 10},
      {0.5f, 24.0f, 16, Copy, 0, 7},
      {-3.0f, 30.0f, 20, Copy, 2, 9},
  };
  for (const auto& c : cases) {
    MemoryBitmap dest(20, 3, 4);
    clearBitmap(&dest, Untouched);
    scaledBlit(&dest, &source, 0, 0, c.dw, 3, c.sx, 0.0f, c.sw, 3.0f, 1.0f, c.filter);
    for (int x = 0; x < 20; ++x) {
      const bool drawn = x >= c.firstDrawn && x < c.endDrawn;
      EXPECT_EQ(at(dest, x, 1) != Untouched, drawn) << "sx " << c.sx << " column " << x;
    }
  }
  // Rows likewise, here from a flipped source.
  testing::FlippedBitmap flipped(10, 10);
  fillNumbered(flipped);
  MemoryBitmap dest(3, 20, 4);
  clearBitmap(&dest, Untouched);
  scaledBlit(&dest, &flipped, 0, 0, 3, 20, 0.0f, 7.0f, 3.0f, 5.0f, 1.0f, Copy);
  for (int y = 0; y < 20; ++y) {
    const int sourceRow = static_cast<int>(7.0 + y * 0.25);
    EXPECT_EQ(at(dest, 1, y), sourceRow < 10 ? numbered(1, sourceRow) : Untouched) << y;
  }
}

TEST(ScaledBlit, NeverWritesOutsideTheDestination) {
  MemoryBitmap source(16, 16, 4);
  fillNumbered(source);
  const struct {
    int dx, dy, dw, dh;
  } cases[] = {{-7, -3, 40, 40}, {5, 5, 40, 40}, {-30, 2, 25, 9}, {9, 9, -20, -20}, {0, 0, 11, 10}};
  for (const auto& c : cases) {
    for (BlendMode filter : {BlendMode{Copy}, FilterSmooth}) {
      MemoryBitmap parent(30, 30, 4);
      clearBitmap(&parent, Untouched);
      SubBitmap window(&parent, 10, 10, 10, 10);
      scaledBlit(&window, &source, c.dx, c.dy, c.dw, c.dh, 0.0f, 0.0f, 13.0f, 13.0f, 1.0f, filter);
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
          if (x < 10 || y < 10 || x >= 20 || y >= 20) {
            ASSERT_EQ(at(parent, x, y), Untouched) << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST(ScaledBlit, FlippedBitmapsGiveTheSamePicture) {
  MemoryBitmap plainSource(9, 7, 4);
  testing::FlippedBitmap flippedSource(9, 7);
  fillNumbered(plainSource);
  fillNumbered(flippedSource);
  for (BlendMode filter : {BlendMode{Copy}, FilterSmooth}) {
    MemoryBitmap expected(20, 15, 4);
    testing::FlippedBitmap flippedDest(20, 15);
    clearBitmap(&expected, Untouched);
    clearBitmap(&flippedDest, Untouched);
    scaledBlit(&expected, &plainSource, 1, 2, 17, 12, 0.5f, 0.25f, 8.0f, 6.0f, 1.0f, filter);
    scaledBlit(&flippedDest, &flippedSource, 1, 2, 17, 12, 0.5f, 0.25f, 8.0f, 6.0f, 1.0f, filter);
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 20; ++x) ASSERT_EQ(at(flippedDest, x, y), at(expected, x, y)) << x << ", " << y;
    }
  }
}

TEST(ScaledBlit, StrongReductionAveragesAndKeepsFlatColours) {
  // A flat source stays flat under the kernel, also at the edges where
  // taps fall outside the source.
  for (float factor : {2.0f, 2.9f, 4.0f}) {
    MemoryBitmap flat(40, 40, 4);
    clearBitmap(&flat, 0xC0608040);
    MemoryBitmap dest(20, 20, 4);
    clearBitmap(&dest, Untouched);
    const int size = static_cast<int>(40 / factor);
    scaledBlit(&dest, &flat, 0, 0, size, size, 0.0f, 0.0f, 40.0f, 40.0f, 1.0f, Copy | FilterSmooth);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) ASSERT_EQ(at(dest, x, y), 0xC0608040u) << factor << " at " << x << ", " << y;
    }
  }
  // Alternating black and white columns reduced four times blend to a grey
  // strictly between, where nearest sampling would keep one of them.
  MemoryBitmap stripes(40, 8, 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 40; ++x) rowAddress(stripes, y)[x] = x % 2 == 0 ? 0xFF000000 : 0xFFFFFFFF;
  }
  MemoryBitmap dest(10, 2, 4);
  scaledBlit(&dest, &stripes, 0, 0, 10, 2, 0.0f, 0.0f, 40.0f, 8.0f, 1.0f, Copy | FilterSmooth);
  const int blue = blueOf(at(dest, 5, 1));
  EXPECT_GT(blue, 40);
  EXPECT_LT(blue, 215);
  scaledBlit(&dest, &stripes, 0, 0, 10, 2, 0.0f, 0.0f, 40.0f, 8.0f, 1.0f, Copy);
  EXPECT_EQ(at(dest, 5, 1), 0xFF000000u);
}

TEST(ScaledBlit, SamplesGoThroughTheBlendArithmetic) {
  MemoryBitmap source(2, 2, 4);
  clearBitmap(&source, 0x80C0C0C0);
  rowAddress(source, 0)[1] = 0x00FFFFFF;
  const struct {
    BlendMode mode;
    float alpha;
    Pixel atZero, atOne;  // destination columns 0 and 2 (source columns 0 and 1)
  } cases[] = {
      // Copy at half weight: 0xC0 + trunc((0x40 - 0xC0) * 128 / 256) = 0x80.
      {Copy, 0.5f, 0x60808080, 0x20A0A0A0},
      {Add, 1.0f, 0xC0FFFFFF, 0x40FFFFFF},
      // UseSourceAlpha: a transparent sample leaves the pixel alone.
      // At full weight with sa = 0x80: 0xC0 + trunc((0x40 - 0xC0) * 127 / 256)
      // = 0x81, alpha byte 0x80 + 0x40.
      {Copy | UseSourceAlpha, 1.0f, 0xC0818181, 0x40404040},
  };
  for (const auto& c : cases) {
    MemoryBitmap dest(4, 4, 4);
    clearBitmap(&dest, 0x40404040);
    scaledBlit(&dest, &source, 0, 0, 4, 4, 0.0f, 0.0f, 2.0f, 2.0f, c.alpha, c.mode);
    EXPECT_EQ(at(dest, 0, 0), c.atZero) << "mode " << c.mode;
    EXPECT_EQ(at(dest, 2, 0), c.atOne) << "mode " << c.mode;
  }
}

TEST(ScaledBlit, DoesNothingWithoutSomethingToDraw) {
  MemoryBitmap source(4, 4, 4);
  fillNumbered(source);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    int dx, dy, dw, dh;
    float sx, sy, sw, sh, alpha;
    BlendMode mode;
  } cases[] = {
      {0, 0, 0, 8, 0, 0, 4, 4, 1.0f, Copy},
      {0, 0, 8, 8, 0, 0, 4, 4, 0.0f, Copy},
      {0, 0, 8, 8, 0, 0, 4, 4, 1.0f, 6},
      {0, 0, 8, 8, 0, 0, 4, 4, 1.0f, ChannelCopy},
      {0, 0, 8, 8, 0, 0, 4, 4, -1.0f, Copy},
      {0, 0, 8, 8, 0, 0, 4, 4, 0.001f, Add},
      {8, 0, 8, 8, 0, 0, 4, 4, 1.0f, Copy},
      {-8, 0, 8, 8, 0, 0, 4, 4, 1.0f, Copy},
      {0, 0, 8, 8, 4, 0, 4, 4, 1.0f, Copy},
      {0, 0, 8, 8, -5, 0, 4, 4, 1.0f, Copy},
      {0, 0, 8, 8, nan, 0, 4, 4, 1.0f, Copy},
      {0, 0, 8, 8, 0, 0, 4, nan, 1.0f, Copy},
      {0, 0, 8, 8, 1e30f, 0, 4, 4, 1.0f, Copy},
      {0, 0, 8, 8, -1e30f, 0, 4, 4, 1.0f, Copy},
      {INT_MIN, 0, INT_MIN, 8, 0, 0, 4, 4, 1.0f, Copy},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, 4, 4, 1.0f, Copy},
  };
  for (const auto& c : cases) {
    MemoryBitmap dest(8, 8, 4);
    clearBitmap(&dest, Untouched);
    scaledBlit(&dest, &source, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, c.alpha, c.mode);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) ASSERT_EQ(at(dest, x, y), Untouched) << "case dx " << c.dx << " sx " << c.sx;
    }
  }
  // A source rectangle too wide for the fixed-point step still samples its
  // first column and nothing beyond.
  MemoryBitmap dest(8, 8, 4);
  clearBitmap(&dest, Untouched);
  scaledBlit(&dest, &source, 0, 0, 8, 8, 0.0f, 0.0f, 1e30f, 4.0f, 1.0f, Copy);
  EXPECT_EQ(at(dest, 0, 0), numbered(0, 0));
  EXPECT_EQ(at(dest, 1, 0), Untouched);
  MemoryBitmap empty(0, 0, 4);
  scaledBlit(nullptr, &source, 0, 0, 8, 8, 0, 0, 4, 4, 1.0f, Copy);
  scaledBlit(&dest, nullptr, 0, 0, 8, 8, 0, 0, 4, 4, 1.0f, Copy);
  scaledBlit(&dest, &empty, 0, 0, 8, 8, 0, 0, 4, 4, 1.0f, Copy);
  scaledBlit(&empty, &source, 0, 0, 8, 8, 0, 0, 4, 4, 1.0f, Copy);
}

}  // namespace
}  // namespace vistrel
