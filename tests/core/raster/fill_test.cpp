// fillRect and drawMask: the exact Copy shortcuts, the general arithmetic
// with the weight as the alpha channel's source, clipping, masks and
// bottom-up bitmaps.
#include "raster/fill.h"

#include <climits>

#include <gtest/gtest.h>

#include "raster/blend_arithmetic.h"
#include "raster/memory_bitmap.h"
#include "tests/core/raster/blend_reference.h"
#include "tests/support/flipped_bitmap.h"
#include "tests/support/pixel_at.h"

namespace vistrel {
namespace {

// It differs from the fill colour 0xFFABCDEF in each of its four bytes, so a write of even one
// byte outside the clipped area shows.
constexpr Pixel Untouched = 0x11223344;

using testing::at;

// The shortcuts truncate each term on its own, so the table holds literal results instead of
// calling the reference arithmetic. Half weight turns 255 over 255 into 127 + 127 = 254, hence the
// alpha byte 0xFE. At a quarter, red 0xFF over 0x40 gives 63 + 32 + 16 = 111, which is 0x6F.
TEST(FillRect, KnownResults) {
  struct Case {
    Pixel colour;
    float alpha;
    BlendMode mode;
    Pixel d, result;
    const char* what;
  } cases[] = {
      {0xFF000000, 1.0f, Copy, 0xFFFFFFFF, 0xFF000000, "opaque black"},
      {0x00123456, 1.0f, Copy, 0xFFFFFFFF, 0x00123456, "full weight stores the word, alpha byte included"},
      {0xFF000000, 0.5f, Copy, 0xFFFFFFFF, 0xFE7F7F7F, "halving sum on whole words"},
      // Colour channels 0 + trunc(255 * 126 / 256); alpha 130 + trunc((255 - 130) * 126 / 256).
      {0xFF000000, 0.51f, Copy | UseSourceAlpha, 0xFFFFFFFF, 0xBF7D7D7D, "alpha 0.51 weighted by an opaque colour"},
      {0xFF000000, 0.51f, Copy, 0xFFFFFFFF, 0xBF7D7D7D, "the same without the flag"},
      // The quarter and three-quarter shortcuts give 1 where the formula gives 3.
      {0x03030303, 0.25f, Copy, 0x03030303, 0x01010101, "quarter weight: q/4 + d/2 + d/4"},
      {0x03030303, 0.75f, Copy, 0x03030303, 0x01010101, "three-quarter weight: q/2 + q/4 + d/4"},
      {0x80FF40C0, 0.25f, Copy, 0x20406080, 0x386F5890, "quarter weight per byte"},
      {0x80FF40C0, 0.75f, Copy, 0x20406080, 0x68CE48B0, "three-quarter weight per byte"},
      // 1.0 * 128 / 255 gives ia 128: the halving sum.
      {0x80FFFFFF, 1.0f, Copy | UseSourceAlpha, 0x00000000, 0x407F7F7F, "colour alpha scales the weight"},
      {0x00FFFFFF, 1.0f, Copy | UseSourceAlpha, 0x12345678, 0x12345678, "transparent colour with the flag"},
      {0xFF000000, 0.001f, Copy, 0x12345678, 0x12345678, "weight 0"},
      {0xFF000000, -0.5f, Copy, 0x12345678, 0x12345678, "negative weight with Copy"},
      {0xFF000000, 1.0f, 6, 0x12345678, 0x12345678, "operation 6"},
      {0xFF000000, 1.0f, ChannelCopy, 0x12345678, 0x12345678, "ChannelCopy is for blits only"},
      {0x00FFFFFF, 1.0f, Add, 0x10101010, 0xFFFFFFFF, "Add at full weight: the alpha source is 256"},
  };
  for (const Case& c : cases) {
    // Seven pixels a row: the word forms work four at a time, with a tail.
    MemoryBitmap bitmap(7, 2, 0);
    clearBitmap(&bitmap, c.d);
    fillRect(&bitmap, 0, 0, 7, 2, c.colour, c.alpha, c.mode);
    // Each of the 14 pixels is read, because the four-at-a-time part and the three-pixel tail of a
    // row must agree.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(at(bitmap, x, y), c.result) << c.what << std::hex << " got " << at(bitmap, x, y);
  }
}

// The expected alpha channel is built from the weight, not from the colour's top byte; the colours
// carry different top bytes so that using one by mistake would show.
TEST(FillRect, OperationsUseTheWeightAsAlphaSource) {
  const Pixel colours[] = {0xFF000000, 0x80FF7F01, 0x00C8C8C8, 0x40102030};
  const Pixel destinations[] = {0xFFFFFFFF, 0x00000000, 0x80406080, 0x7FFE0180};
  // 16 and -16 reach the weight limit, where the alpha channel's source (the
  // weight itself) squared no longer fits in int.
  for (BlendMode operation : {Copy, Add, Dodge, Multiply, SoftLight, HsvAdjust})
    for (float alpha : {0.3f, 0.77f, 0.999f, 1.0f, 1.5f, -0.4f, 16.0f, -16.0f})
      for (Pixel colour : colours)
        for (Pixel d : destinations) {
          // The weight comes from the same conversion the drawing code has, so this test checks
          // the arithmetic that follows and not the conversion itself.
          const int ia = weightFromAlpha(alpha);
          // The shortcuts round differently from the formula (0x03 over 0x03 at a quarter gives 1
          // instead of 3), so the reference would not match them. KnownResults covers these
          // weights.
          if (operation == Copy && (ia == 256 || ia == 128 || ia == 64 || ia == 192)) continue;  // shortcuts
          MemoryBitmap bitmap(2, 2, 4);
          clearBitmap(&bitmap, d);
          fillRect(&bitmap, 0, 0, 2, 2, colour, alpha, operation);
          Pixel expected;
          // Only Copy treats a weight of zero or less as nothing to draw. The other operations are
          // expected to run with a negative weight too, as alpha -0.4 shows.
          if (operation == Copy && ia <= 0) {
            expected = d;
          } else if (operation == HsvAdjust) {
            // The weight can lie outside 0 to 255, so it is clamped before it is shifted into the
            // alpha byte; unclamped it would not fit there.
            expected = hsvAdjustColour(d, redOf(colour), greenOf(colour), blueOf(colour), ia) |
                       static_cast<Pixel>(clampByte(ia)) << 24;
          } else {
            // The channels go blue, green, red, alpha. The weight is passed as it is, unclamped,
            // which a packed Pixel could not hold.
            const testing::Channels source{blueOf(colour), greenOf(colour), redOf(colour), ia};
            expected = testing::referenceWeighted(operation, source, d, ia);
          }
          ASSERT_EQ(at(bitmap, 1, 1), expected)
              << std::hex << "operation " << operation << " colour " << colour << " d " << d << " alpha " << alpha;
        }
}

TEST(FillRect, ClipsToTheBitmap) {
  struct Case {
    int x, y, w, h;
    // Four zeros describe an empty area: no x satisfies both x >= 0 and x < 0, so the whole bitmap
    // must stay as it was.
    int left, top, right, bottom;  // what gets filled, right and bottom exclusive
  } cases[] = {
      {-5, -5, 10, 10, 0, 0, 5, 5},
      {3, 4, 100, 100, 3, 4, 8, 6},
      {0, 0, 8, 6, 0, 0, 8, 6},
      {7, 5, 1, 1, 7, 5, 8, 6},
      {-10, 2, 10, 3, 0, 0, 0, 0},
      {8, 0, 4, 4, 0, 0, 0, 0},
      {0, 6, 4, 4, 0, 0, 0, 0},
      {2, 2, 0, 3, 0, 0, 0, 0},
      {2, 2, 3, -1, 0, 0, 0, 0},
      {INT_MIN, 0, INT_MAX, 2, 0, 0, 0, 0},
      {1, 1, INT_MAX, INT_MAX, 1, 1, 8, 6},
  };
  // The INT_MIN case ends at x = -1, left of the bitmap. In the last case 1 + INT_MAX does not fit
  // in int, yet the fill must still reach the right and bottom edges.
  for (const Case& c : cases) {
    MemoryBitmap bitmap(8, 6, 4);
    clearBitmap(&bitmap, Untouched);
    fillRect(&bitmap, c.x, c.y, c.w, c.h, 0xFFABCDEF, 1.0f, Copy);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        ASSERT_EQ(at(bitmap, x, y), inside ? 0xFFABCDEFu : Untouched)
            << "fill at " << c.x << ", " << c.y << " size " << c.w << " x " << c.h << ": pixel " << x << ", " << y;
      }
  }
  // Nothing is checked after these two calls; the test passes if they return normally.
  fillRect(nullptr, 0, 0, 5, 5, 0, 1.0f, Copy);
  MemoryBitmap empty(0, 0, 4);
  fillRect(&empty, 0, 0, 5, 5, 0, 1.0f, Copy);
}

// Writes through rowAddress, so the same picture results whichever way the rows are stored. For
// widths up to 7, x + 7 * y is different for each pixel, and the odd multiplier keeps the wrapped
// products different, so a swapped row or column shows.
void paint(PixelBitmap& bitmap) {
  for (int y = 0; y < bitmap.getHeight(); ++y)
    for (int x = 0; x < bitmap.getWidth(); ++x) rowAddress(bitmap, y)[x] = 0x9E3779B9u * static_cast<Pixel>(x + 7 * y);
}

TEST(FillRect, BottomUpBitmapsGiveTheSamePicture) {
  for (float alpha : {1.0f, 0.5f, 0.25f, 0.6f})
    for (BlendMode mode : {BlendMode{Copy}, BlendMode{SoftLight}}) {
      MemoryBitmap topDown(7, 6, 4);
      testing::FlippedBitmap bottomUp(7, 6, 9);
      paint(topDown);
      paint(bottomUp);
      // With y = -1 and height 3 only rows 0 and 1 as seen are filled. On the bottom-up bitmap the
      // clipping must therefore cut the top of the picture, not the start of the memory.
      fillRect(&topDown, 1, -1, 4, 3, 0xC0804020, alpha, mode);
      fillRect(&bottomUp, 1, -1, 4, 3, 0xC0804020, alpha, mode);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(at(bottomUp, x, y), at(topDown, x, y)) << x << ", " << y;
    }
}

// The general form is q + trunc((d - q) * (256 - w) / 256). For w = 100 the alpha byte is 128 - 78
// = 50 (0x32) and blue is 0 + 78 (0x4E). For w = 255 each difference truncates to 0, which is why
// the colour comes out exactly although the weight is below 256.
TEST(DrawMask, CoverageWeightsTheColour) {
  const Pixel q = 0x80FF0000, d = 0x00000080;
  struct Case {
    std::uint8_t coverage;
    float alpha;
    BlendMode mode;
    Pixel result;
    const char* what;
  } cases[] = {
      {0, 1.0f, Copy, d, "zero coverage leaves the pixel"},
      {255, 1.0f, Copy, q, "coverage 255 at full alpha writes the colour (w = 255)"},
      // q + trunc((d - q) * 128 / 256) per channel, alpha byte included.
      {128, 1.0f, Copy, 0x40800040, "half coverage"},
      // w = trunc(200 * 128 / 256) = 100.
      {200, 0.5f, Copy, 0x3264004E, "coverage times alpha"},
      {255, 0.0f, Copy, d, "alpha 0"},
      {255, -1.0f, Copy, d, "negative alpha with Copy"},
      {255, 1.0f, 6, d, "operation 6"},
      {255, 1.0f, Copy | UseSourceAlpha, q, "UseSourceAlpha is not consulted"},
  };
  for (const Case& c : cases) {
    MemoryBitmap bitmap(2, 2, 4);
    clearBitmap(&bitmap, d);
    const std::uint8_t mask[4] = {c.coverage, c.coverage, c.coverage, c.coverage};
    drawMask(&bitmap, 0, 0, q, mask, 2, 2, c.alpha, c.mode);
    EXPECT_EQ(at(bitmap, 1, 1), c.result) << c.what << std::hex << " got " << at(bitmap, 1, 1);
  }
}

// Unlike fillRect, the alpha channel's source here is the colour's own top byte, 0x60, whatever
// the weight.
TEST(DrawMask, OperationsUseTheColoursFourBytes) {
  const Pixel q = 0x60C03010;
  const std::uint8_t coverage[] = {1, 60, 128, 200, 255};
  for (BlendMode operation : {Copy, Add, Dodge, Multiply, SoftLight, HsvAdjust})
    for (float alpha : {1.0f, 0.6f, 1.4f})
      for (Pixel d : {0xFF808080u, 0x10FF2040u}) {
        MemoryBitmap bitmap(5, 1, 4);
        clearBitmap(&bitmap, d);
        drawMask(&bitmap, 0, 0, q, coverage, 5, 1, alpha, operation);
        const int ia = weightFromAlpha(alpha);
        for (int i = 0; i < 5; ++i) {
          // The division truncates per pixel: coverage 200 at alpha 0.6 gives 200 * 153 / 256 =
          // 119, and coverage 1 gives 0. At alpha 1.4 coverage 255 gives 356, so weights above 256
          // are covered as well.
          const int w = coverage[i] * ia / 256;
          const Pixel expected = operation == HsvAdjust
                                     ? (hsvAdjustColour(d, redOf(q), greenOf(q), blueOf(q), w) | (q & 0xFF000000))
                                     : testing::referenceWeighted(operation, testing::channelsOfPixel(q), d, w);
          ASSERT_EQ(at(bitmap, i, 0), expected)
              << "operation " << operation << " alpha " << alpha << " coverage " << static_cast<int>(coverage[i]);
        }
      }
}

TEST(DrawMask, ClipsAndSkipsMaskColumnsAndRows) {
  // A 4 x 3 mask stored with rows of 6 bytes; each byte names its own
  // position so that the pixel it lands on shows which byte was used.
  std::uint8_t mask[6 * 3];
  // The rows hold 17 to 20, 33 to 36 and 49 to 52, each followed by two zero bytes, so reading the
  // padding shows as a 0 where a value is expected.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) mask[y * 6 + x] = static_cast<std::uint8_t>(x < 4 ? 16 * (y + 1) + x + 1 : 0);
  // The offsets cut the mask at different edges or put it just outside. At (4, -2) a single pixel
  // remains: mask column 0 of row 2, value 49, lands on (4, 0).
  struct Case {
    int x, y;
  } cases[] = {{0, 0}, {-2, -1}, {3, 4}, {-3, 2}, {-4, 0}, {0, -3}, {5, 0}, {0, 5}, {4, -2}};
  for (const Case& c : cases)
    for (bool bottomUp : {false, true}) {
      MemoryBitmap topDown(5, 5, 4);
      testing::FlippedBitmap flipped(5, 5);
      // The cast gives both branches the common base type; without it the two unrelated bitmap
      // classes would not fit one conditional expression.
      PixelBitmap& bitmap = bottomUp ? static_cast<PixelBitmap&>(flipped) : topDown;
      clearBitmap(&bitmap, 0);
      // Add with a colour of 255 in blue only: the blue byte becomes
      // trunc(255 * m / 256), the rest stays 0.
      drawMask(&bitmap, c.x, c.y, 0x000000FF, mask, 4, 6, 3, 1.0f, Add);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
          const int mx = x - c.x, my = y - c.y;
          const bool inside = mx >= 0 && mx < 4 && my >= 0 && my < 3;
          // For a nonzero m this is m - 1 (17 gives 16), so different mask bytes still give
          // different blue values.
          const Pixel expected = inside ? static_cast<Pixel>(mask[my * 6 + mx] * 255 / 256) : 0;
          ASSERT_EQ(at(bitmap, x, y), expected) << "mask at " << c.x << ", " << c.y << ": pixel " << x << ", " << y;
        }
    }
}

TEST(DrawMask, TightFormUsesTheWidthAsRowSpan) {
  const std::uint8_t mask[6] = {255, 0, 128, 0, 255, 60};
  MemoryBitmap tight(4, 4, 4), spanned(4, 4, 4);
  clearBitmap(&tight, 0xFF204060);
  clearBitmap(&spanned, 0xFF204060);
  drawMask(&tight, 1, 1, 0xFFFFFFFF, mask, 3, 2, 1.0f, Copy);
  drawMask(&spanned, 1, 1, 0xFFFFFFFF, mask, 3, 3, 2, 1.0f, Copy);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(tight, x, y), at(spanned, x, y)) << x << ", " << y;
  // These two fixed values keep the comparison above from passing when both calls draw nothing or
  // draw the same wrong thing.
  EXPECT_EQ(at(tight, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(at(tight, 2, 1), 0xFF204060u);
  drawMask(nullptr, 0, 0, 0, mask, 3, 2, 1.0f, Copy);
  drawMask(&tight, 0, 0, 0, nullptr, 3, 2, 1.0f, Copy);
}

}  // namespace
}  // namespace vistrel
