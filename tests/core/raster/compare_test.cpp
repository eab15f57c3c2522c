// compareBitmaps: the result for each situation, the bounding box against a
// brute-force search, masks, and bottom-up bitmaps.
#include "raster/compare.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "raster/memory_bitmap.h"
#include "tests/support/flipped_bitmap.h"

namespace vistrel {

// Found by argument-dependent lookup, so they live beside DiffRect.
static bool operator==(const DiffRect& a, const DiffRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// GoogleTest uses this to print a rectangle when a comparison fails; without it the message would
// show raw bytes.
static std::ostream& operator<<(std::ostream& out, const DiffRect& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
}

namespace {

// All 32 bits count, alpha included. Without an output rectangle this mask also makes the result
// an ordering, whose sign matters, instead of a plain 0 or 1.
constexpr std::uint32_t Exact = 0xFFFFFFFF;
// No comparison can produce negative sizes, so a rectangle that still equals this was not written,
// which {0, 0, 0, 0} could not show.
constexpr DiffRect Marker{-7, -7, -7, -7};

// Two bitmaps filled by this agree at every shared coordinate. In the sizes used here the sum
// stays below 2^24 (at most 99 * 977 + 99 * 131 = 109692), so the alpha byte remains 0xFF.
void fillPattern(PixelBitmap& bitmap) {
  for (int y = 0; y < bitmap.getHeight(); ++y)
    for (int x = 0; x < bitmap.getWidth(); ++x) rowAddress(bitmap, y)[x] = 0xFF000000u | (y * 977 + x * 131);
}

// Changes pixel (x, y) of b in the bits given.
void change(PixelBitmap& b, int x, int y, Pixel bits = 0x00010000) { rowAddress(b, y)[x] ^= bits; }

TEST(CompareBitmaps, ResultForEachSituation) {
  MemoryBitmap a(10, 10, 4), wider(12, 10, 4), shorter(10, 8, 4);
  fillPattern(a);
  DiffRect out = Marker;
  EXPECT_EQ(compareBitmaps(nullptr, nullptr, Exact, &out), 0);
  // A missing bitmap ranks below a present one, and two missing ones are equal. For differing
  // sizes the sign is the other way round: 2 when the second is larger, -2 when the first is.
  EXPECT_EQ(compareBitmaps(nullptr, &a, Exact, &out), -1);
  EXPECT_EQ(compareBitmaps(&a, nullptr, Exact, &out), 1);
  EXPECT_EQ(compareBitmaps(&a, &wider, Exact, &out), 2);
  EXPECT_EQ(compareBitmaps(&wider, &a, Exact, &out), -2);
  EXPECT_EQ(compareBitmaps(&a, &shorter, Exact, &out), -2);
  EXPECT_EQ(compareBitmaps(&a, &shorter, 0x00FFFFFF, nullptr), -2);
  EXPECT_EQ(out, Marker) << "out is left alone unless the sizes match";
}

TEST(CompareBitmaps, IdenticalBitmapsGiveAnEmptyRectangle) {
  MemoryBitmap a(100, 100, 4), b(100, 100, 0);
  fillPattern(a);
  fillPattern(b);
  DiffRect out = Marker;
  EXPECT_EQ(compareBitmaps(&a, &b, Exact, &out), 0);
  // Equal bitmaps overwrite the marker with zeros, so a caller may read the rectangle whenever the
  // sizes match.
  EXPECT_EQ(out, (DiffRect{0, 0, 0, 0}));
  EXPECT_EQ(compareBitmaps(&a, &b, Exact, nullptr), 0);
  EXPECT_EQ(compareBitmaps(&a, &b, 0x00F8FCF8, nullptr), 0);

  // Bitmaps without pixels count as equal, even though they were created with heights 0 and 5.
  MemoryBitmap empty1(0, 0, 4), empty2(0, 5, 4);
  out = Marker;
  EXPECT_EQ(compareBitmaps(&empty1, &empty2, Exact, &out), 0);
  EXPECT_EQ(out, (DiffRect{0, 0, 0, 0}));
}

TEST(CompareBitmaps, KnownRectangles) {
  struct Case {
    std::vector<std::pair<int, int>> changed;
    // The size counts both end pixels. Changes at (50, 10) and (2, 40) give width 50 - 2 + 1 = 49
    // and height 40 - 10 + 1 = 31.
    DiffRect rect;
    const char* what;
  } cases[] = {
      {{{7, 3}}, {7, 3, 1, 1}, "one pixel"},
      {{{50, 10}, {2, 40}}, {2, 10, 49, 31}, "left bound from the last changed row"},
      {{{0, 0}, {99, 99}}, {0, 0, 100, 100}, "opposite corners"},
      {{{99, 0}, {0, 99}}, {0, 0, 100, 100}, "the other corners"},
      {{{40, 5}, {60, 5}, {10, 50}, {90, 51}, {45, 80}}, {10, 5, 81, 76}, "bounds from middle rows"},
      {{{33, 0}, {31, 0}, {47, 0}}, {31, 0, 17, 1}, "several in the top row"},
      {{{16, 99}, {15, 99}, {17, 98}}, {15, 98, 3, 2}, "bottom rows only"},
  };
  for (const Case& c : cases) {
    MemoryBitmap a(100, 100, 4), b(100, 100, 4);
    fillPattern(a);
    fillPattern(b);
    // change flips a bit by XOR, so listing the same pixel twice in a case would restore it. The
    // default bit lies in 0x00FF0000, which is why the masked comparison below finds it.
    for (auto [x, y] : c.changed) change(b, x, y);
    DiffRect out = Marker;
    EXPECT_EQ(compareBitmaps(&a, &b, Exact, &out), 1) << c.what;
    EXPECT_EQ(out, c.rect) << c.what;
    // With all bits compared and no rectangle, the sign depends on which bitmap has the larger
    // byte, so just a nonzero result can be expected.
    EXPECT_NE(compareBitmaps(&a, &b, Exact, nullptr), 0) << c.what;
    EXPECT_EQ(compareBitmaps(&a, &b, 0x00FF0000, nullptr), 1) << c.what;
  }
}

TEST(CompareBitmaps, MaskSelectsTheBitsThatCount) {
  MemoryBitmap a(20, 20, 4), b(20, 20, 4);
  fillPattern(a);
  fillPattern(b);
  change(b, 4, 4, 0xFF000000);
  DiffRect out = Marker;
  EXPECT_EQ(compareBitmaps(&a, &b, 0x00FFFFFF, &out), 0) << "a difference in the alpha byte only";
  EXPECT_EQ(out, (DiffRect{0, 0, 0, 0}));
  EXPECT_EQ(compareBitmaps(&a, &b, 0x00FFFFFF, nullptr), 0);
  EXPECT_NE(compareBitmaps(&a, &b, Exact, nullptr), 0);
  // From here two differences stand: the alpha byte at (4, 4) and the low three bits at (15, 17).
  // The masks below pick out one, neither or both, and both together span columns 4 to 15 and rows
  // 4 to 17, hence 12 x 14.
  change(b, 15, 17, 0x00000007);
  EXPECT_EQ(compareBitmaps(&a, &b, 0x00FFFFFF, &out), 1);
  EXPECT_EQ(out, (DiffRect{15, 17, 1, 1})) << "the alpha byte is masked out";
  EXPECT_EQ(compareBitmaps(&a, &b, 0x00F8F8F8, &out), 0);
  EXPECT_EQ(out, (DiffRect{0, 0, 0, 0})) << "low colour bits are masked out";
  EXPECT_EQ(compareBitmaps(&a, &b, 0x00F8F8F8, nullptr), 0);
  EXPECT_EQ(compareBitmaps(&a, &b, 0xFF000000, nullptr), 1);
  EXPECT_EQ(compareBitmaps(&a, &b, Exact, &out), 1);
  EXPECT_EQ(out, (DiffRect{4, 4, 12, 14}));
}

TEST(CompareBitmaps, ExactComparisonWithoutRectangleOrdersByFirstDifferingByte) {
  // byte is the offset in memory within the pixel, and delta is added to that byte of b.
  struct ByteChange {
    int x, y, byte, delta;
  };
  struct Case {
    std::vector<ByteChange> changes;
    // Sign of comparing a with b: positive where the first differing byte is larger in a, so
    // lowering a byte of b gives +1.
    int sign;
    const char* what;
  } cases[] = {
      {{{2, 1, 3, -1}, {0, 2, 0, +1}}, +1, "the first row that differs decides"},
      {{{0, 2, 0, +1}}, -1, "a later row alone"},
      // In memory a pixel is blue, green, red, alpha: blue comes first.
      {{{2, 1, 0, +1}, {2, 1, 3, -1}}, -1, "lowest address first within a pixel"},
      {{{4, 0, 1, -1}}, +1, "last pixel of the first row"},
      {{}, 0, "equal"},
  };
  for (const Case& c : cases) {
    MemoryBitmap a(5, 3, 4), b(5, 3, 4);
    fillPattern(a);
    fillPattern(b);
    // The addition wraps at 8 bits, which would turn the expected sign round: +1 on an alpha byte
    // of 0xFF gives 0. The changes listed avoid this.
    for (const ByteChange& change : c.changes)
      reinterpret_cast<unsigned char*>(rowAddress(b, change.y) + change.x)[change.byte] += change.delta;
    const int result = compareBitmaps(&a, &b, Exact, nullptr);
    // Reduced to -1, 0 or 1, because the size of the number is not part of what is checked.
    // Swapping the bitmaps must negate the sign.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.what;
    const int reverse = compareBitmaps(&b, &a, Exact, nullptr);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.what;
  }
}

// Fills a and b with the same picture and changes a random set of pixels,
// then checks the box against a search of every pixel. Widths around the
// block size catch mistakes at block edges.
TEST(CompareBitmaps, RectangleMatchesBruteForceSearch) {
  // The fixed seed makes the generator yield the same numbers on each run, so a failure can be
  // repeated.
  std::mt19937 random(1234);
  for (int width : {1, 2, 15, 16, 17, 31, 32, 33, 47, 100})
    for (int height : {1, 2, 3, 9})
      for (int trial = 0; trial < 30; ++trial) {
        MemoryBitmap a(width, height, 4), b(width, height, 0);
        fillPattern(a);
        fillPattern(b);
        // Between 0 and 3 changes, so equal bitmaps occur too. Two changes may hit the same bit
        // and cancel, which is why the box below is searched from the pixels and not built from
        // the list of changes.
        const int changes = static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
          change(b, static_cast<int>(random() % width), static_cast<int>(random() % height), 1u << (random() % 32));
        for (std::uint32_t mask : {Exact, 0x00FFFFFFu, 0x0000FF00u}) {
          // The bounds start inverted, so the first differing pixel sets all four. If none is
          // found, right stays -1 and the expected rectangle is all zeros.
          int left = width, top = height, right = -1, bottom = -1;
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
              if (((rowAddress(a, y)[x] ^ rowAddress(b, y)[x]) & mask) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
              }
          const bool any = right >= 0;
          const DiffRect expected =
              any ? DiffRect{left, top, right - left + 1, bottom - top + 1} : DiffRect{0, 0, 0, 0};
          DiffRect out = Marker;
          ASSERT_EQ(compareBitmaps(&a, &b, mask, &out), any ? 1 : 0);
          ASSERT_EQ(out, expected) << width << " x " << height << " mask " << std::hex << mask;
          ASSERT_EQ(compareBitmaps(&a, &b, mask, nullptr) != 0, any);
        }
      }
}

TEST(CompareBitmaps, BottomUpAndTopDownCompareAsSeen) {
  MemoryBitmap topDown(30, 12, 4);
  testing::FlippedBitmap bottomUp(30, 12, 33);
  fillPattern(topDown);
  fillPattern(bottomUp);
  DiffRect out = Marker;
  EXPECT_EQ(compareBitmaps(&topDown, &bottomUp, Exact, &out), 0);
  EXPECT_EQ(out, (DiffRect{0, 0, 0, 0}));
  EXPECT_EQ(compareBitmaps(&topDown, &bottomUp, Exact, nullptr), 0);
  // Rows are counted from the top of the picture, whatever their order in memory. The two changes
  // span columns 5 to 20 and rows 2 to 9, a box of 16 x 8, and exchanging the bitmaps must not
  // alter it.
  change(bottomUp, 20, 2);
  change(bottomUp, 5, 9);
  EXPECT_EQ(compareBitmaps(&topDown, &bottomUp, Exact, &out), 1);
  EXPECT_EQ(out, (DiffRect{5, 2, 16, 8}));
  EXPECT_EQ(compareBitmaps(&bottomUp, &topDown, 0x00FFFFFF, &out), 1);
  EXPECT_EQ(out, (DiffRect{5, 2, 16, 8}));
}

}  // namespace
}  // namespace vistrel
