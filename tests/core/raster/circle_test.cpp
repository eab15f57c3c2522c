// drawCircle: the antialiased outline's pixels and weights, the whole-pixel
// outline, the fixed stamps, clipping and flipped bitmaps.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "raster/circle.h"
#include "raster/memory_bitmap.h"
#include "raster/sub_bitmap.h"
#include "tests/support/flipped_bitmap.h"
#include "tests/support/pixel_at.h"

namespace vistrel {
namespace {

constexpr Pixel Black = 0xFF000000;
constexpr Pixel White = 0xFFFFFFFF;

using testing::at;

// Opaque black written with weight w over opaque white: each colour channel
// 0 + trunc(255 * (256 - w) / 256), the alpha byte stays 255.
Pixel blackOverWhite(int weight) {
  const int channel = 255 * (256 - weight) / 256;
  return makePixel(channel, channel, channel, 255);
}

struct Canvas {
  explicit Canvas(int size, Pixel background = White) : bitmap(size, size, 4) { clearBitmap(&bitmap, background); }
  Pixel operator()(int x, int y) const { return at(bitmap, x, y); }
  MemoryBitmap bitmap;
};

TEST(DrawCircle, RadiusTenKnownPixelsAndWeights) {
  Canvas canvas(100);
  drawCircle(&canvas.bitmap, 50.0f, 50.0f, 10.0f, Black, 1.0f, Copy, CircleOutline::Antialiased);
  const struct {
    int x, y;
    Pixel expected;
  } cases[] = {
      // The axis pixels at distance 10 take the full weight, those at 11
      // weight 0.
      {50, 40, Black},
      {60, 50, Black},
      {50, 60, Black},
      {40, 50, Black},
      {50, 39, White},
      {61, 50, White},
      {50, 61, White},
      {39, 50, White},
      // y = 3: x = 9.539..., outer weight 138, inner 118.
      {47, 40, blackOverWhite(138)},
      {47, 41, blackOverWhite(118)},
      {53, 59, blackOverWhite(118)},
      {40, 47, blackOverWhite(138)},
      // y = 7 reaches the limit: (xc - 8, yc - 7) is neither drawn by that
      // step nor by a step for y = 8, while its mirror is drawn.
      {42, 43, White},
      {43, 42, blackOverWhite(static_cast<int>(256 * (std::sqrt(51.0) - 7)))},
      {50, 50, White},
  };
  for (const auto& c : cases) EXPECT_EQ(canvas(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

// With an integer centre the whole ring is symmetric about both axes, which a wrong sign or a swapped coordinate in any
// of the mirrored writes breaks. The radii are ones whose last octant row ends on the diagonal or before it: where that
// row stops one pixel short, the outline keeps different pixels of it in the upper and the lower half.
TEST(DrawCircle, AntialiasedRingsAreSymmetric) {
  for (float r : {5.0f, 7.3f, 9.0f, 10.0f, 20.0f}) {
    Canvas canvas(61);
    drawCircle(&canvas.bitmap, 30.0f, 30.0f, r, Black, 1.0f, Copy, CircleOutline::Antialiased);
    for (int y = 0; y < 61; ++y) {
      for (int x = 0; x < 61; ++x) {
        ASSERT_EQ(canvas(x, y), canvas(60 - x, y)) << "r " << r << " at " << x << ", " << y;
        ASSERT_EQ(canvas(x, y), canvas(x, 60 - y)) << "r " << r << " at " << x << ", " << y;
      }
    }
  }
}

// Every pixel that changed lies on the ring: within a pixel and a half of
// the radius, as the two-pixel outline places it.
TEST(DrawCircle, AntialiasedPixelsHugTheRadius) {
  for (float r : {4.2f, 6.5f, 9.0f, 10.0f, 15.25f}) {
    Canvas canvas(50);
    drawCircle(&canvas.bitmap, 25.0f, 25.0f, r, Black, 1.0f, Copy, CircleOutline::Antialiased);
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 50; ++x) {
        if (canvas(x, y) == White) continue;
        EXPECT_LT(std::fabs(std::hypot(x - 25.0, y - 25.0) - r), 1.5) << "r " << r << " at " << x << ", " << y;
      }
    }
  }
}

TEST(DrawCircle, RadiusZeroDrawsTheCentreOnly) {
  Canvas canvas(9);
  drawCircle(&canvas.bitmap, 4.0f, 4.0f, 0.0f, 0xFF102030, 1.0f, Copy, CircleOutline::Antialiased);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) EXPECT_EQ(canvas(x, y), x == 4 && y == 4 ? 0xFF102030 : White) << x << ", " << y;
  }
}

TEST(DrawCircle, StampsAreUsedForTheirExactRadii) {
  // Radius 2.0 around (5.7, 6.2): the 5 x 5 stamp at (3, 4).
  const int antialiased[5][5] = {{15, 191, 255, 191, 15},
                                 {191, 209, 79, 209, 191},
                                 {255, 79, 0, 79, 255},
                                 {191, 209, 79, 209, 191},
                                 {15, 191, 255, 191, 15}};
  const int wholePixels[5][5] = {
      {0, 0, 255, 0, 0}, {0, 255, 0, 255, 0}, {255, 0, 0, 0, 255}, {0, 255, 0, 255, 0}, {0, 0, 255, 0, 0}};
  for (CircleOutline outline : {CircleOutline::Antialiased, CircleOutline::WholePixels}) {
    Canvas canvas(12);
    drawCircle(&canvas.bitmap, 5.7f, 6.2f, 2.0f, Black, 1.0f, Copy, outline);
    const auto& mask = outline == CircleOutline::Antialiased ? antialiased : wholePixels;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        const bool inside = x >= 3 && x < 8 && y >= 4 && y < 9;
        const int m = inside ? mask[y - 4][x - 3] : 0;
        EXPECT_EQ(canvas(x, y), m == 0 ? White : blackOverWhite(m)) << x << ", " << y;
      }
    }
  }
  // Radius 2.01 is computed: the axis pixel at distance 2 gets weight
  // 256 - trunc(256 * 0.01) = 254, which no stamp byte gives.
  Canvas computed(12);
  drawCircle(&computed.bitmap, 5.0f, 5.0f, 2.01f, Black, 1.0f, Copy, CircleOutline::Antialiased);
  EXPECT_EQ(computed(5, 3), blackOverWhite(254));
}

TEST(DrawCircle, EveryStampIsASymmetricRingOfItsSize) {
  for (float r : {1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f}) {
    for (CircleOutline outline : {CircleOutline::Antialiased, CircleOutline::WholePixels}) {
      const int size = static_cast<int>(2 * r + 1);
      Canvas canvas(size + 2, Black);
      drawCircle(&canvas.bitmap, 1.0f + r, 1.0f + r, r, White, 1.0f, Copy, outline);
      SCOPED_TRACE(::testing::Message() << "radius " << r);
      for (int y = 0; y < size + 2; ++y) {
        for (int x = 0; x < size + 2; ++x) {
          const bool inStamp = x >= 1 && y >= 1 && x <= size && y <= size;
          if (!inStamp) {
            ASSERT_EQ(canvas(x, y), Black) << x << ", " << y;
          }
          ASSERT_EQ(canvas(x, y), canvas(size + 1 - x, y)) << x << ", " << y;
          ASSERT_EQ(canvas(x, y), canvas(x, size + 1 - y)) << x << ", " << y;
        }
      }
      // The middle of each edge is covered; a whole-pixel ring leaves the
      // centre empty.
      const int middle = 1 + size / 2;
      if (outline == CircleOutline::WholePixels) {
        EXPECT_EQ(canvas(middle, middle), Black);
      }
      EXPECT_NE(canvas(1, middle), Black);
      EXPECT_NE(canvas(middle, 1), Black);
    }
  }
}

TEST(DrawCircle, WholePixelOutlineIsAThinRing) {
  for (float r : {5.0f, 6.4f, 9.0f, 13.0f}) {
    const int radius = static_cast<int>(r + 0.5f);
    Canvas canvas(41);
    drawCircle(&canvas.bitmap, 20.0f, 20.0f, r, Black, 1.0f, Copy, CircleOutline::WholePixels);
    SCOPED_TRACE(::testing::Message() << "radius " << r);
    EXPECT_EQ(canvas(20, 20 - radius), Black);
    EXPECT_EQ(canvas(20 + radius, 20), Black);
    for (int y = 0; y < 41; ++y) {
      for (int x = 0; x < 41; ++x) {
        const Pixel p = canvas(x, y);
        ASSERT_TRUE(p == Black || p == White) << x << ", " << y;
        ASSERT_EQ(p, canvas(40 - x, y));
        ASSERT_EQ(p, canvas(y, x));
        if (p == Black) {
          ASSERT_LT(std::fabs(std::hypot(x - 20.0, y - 20.0) - radius), 0.75) << x << ", " << y;
        }
      }
    }
    // Closed: every column across the ring has a pixel in its upper half.
    for (int x = 20 - radius; x <= 20 + radius; ++x) {
      bool found = false;
      for (int y = 20 - radius; y <= 20; ++y) found = found || canvas(x, y) == Black;
      EXPECT_TRUE(found) << "column " << x;
    }
  }
}

TEST(DrawCircle, WholePixelWeights) {
  const struct {
    float alpha;
    Pixel colour, background, expected;
  } cases[] = {
      {1.0f, 0x80123456, White, 0x80123456},
      // Half weight averages each channel, rounding down: (0 + 1) / 2 = 0,
      // where the weighted formula gives 1.
      {0.5f, 0xFF010101, 0xFF000000, 0xFF000000},
      {0.5f, 0xFFFFFFFF, 0xFF000000, 0xFF7F7F7F},
      // Other weights: 255 + trunc((0 - 255) * 64 / 256) = 192.
      {0.75f, 0xFFFFFFFF, 0xFF000000, 0xFFC0C0C0},
  };
  for (const auto& c : cases) {
    Canvas canvas(30, c.background);
    drawCircle(&canvas.bitmap, 15.0f, 15.0f, 8.0f, c.colour, c.alpha, Copy, CircleOutline::WholePixels);
    EXPECT_EQ(canvas(15, 7), c.expected) << "alpha " << c.alpha;
  }
  Canvas added(30, 0xFF202020);
  drawCircle(&added.bitmap, 15.0f, 15.0f, 8.0f, 0x00101010, 1.0f, Add, CircleOutline::WholePixels);
  EXPECT_EQ(added(23, 15), 0xFF303030u);
}

TEST(DrawCircle, OtherOperationsUseTheOutlineWeights) {
  Canvas canvas(100, 0xFF202020);
  drawCircle(&canvas.bitmap, 50.0f, 50.0f, 10.0f, 0x00101010, 1.0f, Add, CircleOutline::Antialiased);
  EXPECT_EQ(canvas(50, 40), 0xFF303030u);
  EXPECT_EQ(canvas(50, 39), 0xFF202020u);
  // 0x20 + trunc(0x10 * 138 / 256) = 0x28.
  EXPECT_EQ(canvas(47, 40), 0xFF282828u);
}

TEST(DrawCircle, ClipsAtTheEdgesWithoutWritingOutside) {
  for (auto [cx, cy, r] : {std::tuple{1.0f, 1.0f, 9.0f},
                           {18.5f, 2.0f, 10.0f},
                           {10.0f, 19.0f, 12.5f},
                           {-5.0f, 10.0f, 9.0f},
                           {1.0f, 1.0f, 3.0f}}) {
    for (CircleOutline outline : {CircleOutline::Antialiased, CircleOutline::WholePixels}) {
      MemoryBitmap parent(60, 60, 4);
      clearBitmap(&parent, White);
      SubBitmap window(&parent, 20, 20, 20, 20);
      drawCircle(&window, cx, cy, r, Black, 1.0f, Copy, outline);
      bool drewInside = false;
      for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
          const bool inside = x >= 20 && x < 40 && y >= 20 && y < 40;
          if (!inside) {
            ASSERT_EQ(at(parent, x, y), White) << "ring " << cx << ", " << cy << " wrote " << x << ", " << y;
          }
          drewInside = drewInside || (inside && at(parent, x, y) != White);
        }
      }
      EXPECT_TRUE(drewInside) << "ring " << cx << ", " << cy;
    }
  }
}

TEST(DrawCircle, FlippedBitmapsShowTheSameRing) {
  for (CircleOutline outline : {CircleOutline::Antialiased, CircleOutline::WholePixels}) {
    for (float r : {6.4f, 3.0f}) {
      MemoryBitmap plain(30, 25, 4);
      testing::FlippedBitmap flipped(30, 25);
      clearBitmap(&plain, White);
      clearBitmap(&flipped, White);
      drawCircle(&plain, 9.0f, 7.0f, r, Black, 1.0f, Copy, outline);
      drawCircle(&flipped, 9.0f, 7.0f, r, Black, 1.0f, Copy, outline);
      for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 30; ++x)
          ASSERT_EQ(at(plain, x, y), at(flipped, x, y)) << "r " << r << " at " << x << ", " << y;
      }
      EXPECT_NE(at(flipped, 9, 7 - static_cast<int>(r)), White) << "r " << r;
    }
  }
}

TEST(DrawCircle, DrawsNothingWhenThereIsNothingToDraw) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    float cx, cy, r, alpha;
    BlendMode mode;
  } cases[] = {
      {10, 10, -1.0f, 1.0f, Copy},   {10, 10, 5.0f, 0.0f, Copy},    {10, 10, 5.0f, 0.001f, Copy},
      {10, 10, 5.0f, -1.0f, Copy},   {10, 10, 5.0f, 1.0f, 6},       {10, 10, 5.0f, 1.0f, ChannelCopy},
      {10, 10, 2.0f, 1.0f, 6},       {nan, 10, 5.0f, 1.0f, Copy},   {10, 10, nan, 1.0f, Copy},
      {10, infinity, 5, 1.0f, Copy}, {10, 10, 1e30f, 1.0f, Copy},   {-1e30f, 1e30f, 5.0f, 1.0f, Copy},
      {2e9f, 10, 5.0f, 1.0f, Copy},  {10, -3e9f, 2.0f, 1.0f, Copy},
  };
  for (const auto& c : cases) {
    for (CircleOutline outline : {CircleOutline::Antialiased, CircleOutline::WholePixels}) {
      Canvas canvas(20);
      drawCircle(&canvas.bitmap, c.cx, c.cy, c.r, Black, c.alpha, c.mode, outline);
      for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) ASSERT_EQ(canvas(x, y), White) << c.cx << ", " << c.cy << " r " << c.r;
      }
    }
  }
  drawCircle(nullptr, 5, 5, 5, Black, 1.0f, Copy, CircleOutline::Antialiased);
  MemoryBitmap empty(0, 0, 4);
  drawCircle(&empty, 0, 0, 5, Black, 1.0f, Copy, CircleOutline::Antialiased);
  drawCircle(&empty, 0, 0, 2.0f, Black, 1.0f, Copy, CircleOutline::Antialiased);
}

}  // namespace
}  // namespace vistrel
