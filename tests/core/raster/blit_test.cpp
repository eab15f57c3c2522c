// blitRect, blit and copyBitmap: clipping against both bitmaps, the exact
// Copy forms, ChannelCopy, the blend modes and bottom-up bitmaps.
#include "raster/blit.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "raster/blend_arithmetic.h"
#include "raster/memory_bitmap.h"
#include "raster/sub_bitmap.h"
#include "tests/core/raster/blend_reference.h"
#include "tests/support/flipped_bitmap.h"
#include "tests/support/pixel_at.h"

namespace vistrel {
namespace {

// Blits small bitmaps onto destinations prefilled with a known value, then reads the pixels back
// through at() and compares them with a value worked out separately. The clipping and placement
// tests fill the source with sourcePixel(x, y), so a result names the coordinates it came from,
// while Untouched marks destination pixels that had to be left alone. Its top byte is 0x11 and
// that of the pattern is 0x80, so the two cannot be confused. The blending tests take their
// expected values from the reference functions or from literals, and refill the destination before
// a blit whose result depends on it.
constexpr Pixel Untouched = 0x11223344;

// Every source pixel distinct, so that a misplaced one shows.
Pixel sourcePixel(int x, int y) { return 0x80000000u | static_cast<Pixel>(y) << 8 | static_cast<Pixel>(x); }

// Writes through rowAddress with y counted from the top of the picture, so top-down and bottom-up
// bitmaps receive the same picture although their rows lie in memory in opposite order.
void fillPattern(PixelBitmap& bitmap) {
  for (int y = 0; y < bitmap.getHeight(); ++y)
    for (int x = 0; x < bitmap.getWidth(); ++x) rowAddress(bitmap, y)[x] = sourcePixel(x, y);
}

using testing::at;

TEST(Blit, ClipsAgainstBothBitmaps) {
  struct Case {
    // Where the rectangle's left top corner lands in the destination before clipping. Either value
    // may be negative.
    int dx, dy;
    // Source coordinates, with right and bottom exclusive: {5, 5, 5, 9} holds no column at all.
    BlitRect rect;
    const char* what;
  } cases[] = {
      {0, 0, {0, 0, 10, 10}, "whole source"},
      {-3, 0, {0, 0, 10, 10}, "dx = -3 starts at source column 3"},
      {0, -4, {0, 0, 10, 10}, "dy = -4 starts at source row 4"},
      {0, 0, {-2, 0, 10, 10}, "left -2 moves the destination right by 2"},
      {1, 1, {0, -3, 10, 10}, "top -3 moves the destination down by 3"},
      {8, 8, {0, 0, 10, 10}, "only a 2 x 2 corner fits"},
      {2, 3, {4, 5, 30, 40}, "rectangle beyond the source"},
      {-20, 0, {0, 0, 10, 10}, "entirely to the left"},
      {12, 0, {0, 0, 10, 10}, "entirely to the right"},
      {0, 12, {0, 0, 10, 10}, "entirely below"},
      {0, -9, {0, 0, 10, 10}, "one source row left"},
      {3, 3, {5, 5, 5, 9}, "empty rectangle"},
      {3, 3, {6, 2, 4, 9}, "inverted rectangle"},
      {-5, -5, {-5, -5, 3, 3}, "negative position and rectangle together"},
  };
  for (const Case& c : cases) {
    // Both bitmaps are made anew for each case, so pixels drawn by one case cannot satisfy the
    // next. The destination is 12 x 11 and the source 10 x 10, which lets a clip against the wrong
    // bitmap's size show.
    MemoryBitmap src(10, 10, 4);
    MemoryBitmap dest(12, 11, 4);
    fillPattern(src);
    clearBitmap(&dest, Untouched);
    blitRect(&dest, &src, c.dx, c.dy, &c.rect, 1.0f, Copy);
    // Destination pixel (x, y) shows source pixel (x - dx + left, y - dy + top)
    // when that lies inside both the rectangle and the source.
    for (int y = 0; y < dest.getHeight(); ++y)
      for (int x = 0; x < dest.getWidth(); ++x) {
        // The blit run backwards, from destination to source. With dx = -3 and left = 0, x = 0
        // gives sx = 3. With dx = 0 and left = -2, x = 0 and 1 give negative columns and stay
        // Untouched, and x = 2 gives column 0.
        const int sx = x - c.dx + c.rect.left;
        const int sy = y - c.dy + c.rect.top;
        // The tests against left and top are needed besides those against 0: for {2, 3, {4, 5, 30,
        // 40}} the pixel x = 1 maps to source column 3, which exists but lies outside the
        // rectangle. An inverted rectangle fails for all pixels, since no sx is both >= 6 and < 4.
        const bool inside = sx >= 0 && sy >= 0 && sx >= c.rect.left && sy >= c.rect.top && sx < c.rect.right &&
                            sy < c.rect.bottom && sx < 10 && sy < 10;
        ASSERT_EQ(at(dest, x, y), inside ? sourcePixel(sx, sy) : Untouched) << c.what << " at " << x << ", " << y;
      }
  }
}

TEST(Blit, RectangleFormAndWholeSource) {
  MemoryBitmap src(6, 5, 4);
  MemoryBitmap viaBlit(9, 9, 4), viaRect(9, 9, 4);
  fillPattern(src);
  clearBitmap(&viaBlit, Untouched);
  clearBitmap(&viaRect, Untouched);
  // blit takes the source area as left, top, width and height, blitRect as exclusive edges: 1, 2,
  // 4, 2 is the rectangle {1, 2, 1 + 4, 2 + 2}.
  blit(&viaBlit, &src, 2, 1, 1, 2, 4, 2, 1.0f, Copy);
  const BlitRect rect{1, 2, 5, 4};
  blitRect(&viaRect, &src, 2, 1, &rect, 1.0f, Copy);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(at(viaBlit, x, y), at(viaRect, x, y));
  // Comparing the two results would also pass if both were wrong alike, so the corners are pinned
  // to fixed coordinates: the area's first pixel, its last at (2 + 3, 1 + 1), and the one just
  // right of it.
  EXPECT_EQ(at(viaBlit, 2, 1), sourcePixel(1, 2));
  EXPECT_EQ(at(viaBlit, 5, 2), sourcePixel(4, 3));
  EXPECT_EQ(at(viaBlit, 6, 2), Untouched);

  MemoryBitmap whole(6, 5, 0);
  // A null rectangle stands for the whole source.
  blitRect(&whole, &src, 0, 0, nullptr, 1.0f, Copy);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(at(whole, x, y), sourcePixel(x, y));
}

TEST(Blit, ExtremeArgumentsDoNotOverflow) {
  MemoryBitmap src(4, 4, 4), dest(4, 4, 4);
  fillPattern(src);
  clearBitmap(&dest, Untouched);
  // The right edge 2 + INT_MAX does not fit an int. Clipped properly, source columns and rows 2
  // and 3 remain, so a 2 x 2 block is drawn and (2, 0) keeps its old value.
  blit(&dest, &src, 0, 0, 2, 2, INT_MAX, INT_MAX, 1.0f, Copy);
  EXPECT_EQ(at(dest, 0, 0), sourcePixel(2, 2));
  EXPECT_EQ(at(dest, 2, 0), Untouched);
  // A left edge of INT_MIN moves the first source column 2^31 pixels to the right, a distance an
  // int cannot hold. Nothing is visible then, and (0, 0) must still show the pixel from the first
  // blit, as it must after the next call too.
  const BlitRect far{INT_MIN, INT_MIN, 2, 2};
  blitRect(&dest, &src, 0, 0, &far, 1.0f, Copy);
  EXPECT_EQ(at(dest, 0, 0), sourcePixel(2, 2));
  blitRect(&dest, &src, INT_MIN, INT_MAX, nullptr, 1.0f, Copy);
  EXPECT_EQ(at(dest, 0, 0), sourcePixel(2, 2));
}

TEST(Blit, NothingHappensWithoutBitmapsOrWeight) {
  MemoryBitmap src(4, 4, 4), dest(4, 4, 4), empty(0, 0, 4);
  fillPattern(src);
  clearBitmap(&dest, Untouched);
  blitRect(&dest, nullptr, 0, 0, nullptr, 1.0f, Copy);
  blitRect(nullptr, &src, 0, 0, nullptr, 1.0f, Copy);
  blitRect(&empty, &src, 0, 0, nullptr, 1.0f, Copy);
  blitRect(&dest, &empty, 0, 0, nullptr, 1.0f, Copy);
  // A weight of 0 stops the blit whatever the operation, which includes the channel copy 0xF4,
  // although alpha has no other influence there.
  for (BlendMode mode : {0x00u, 0x01u, 0x10000u, 0xF4u}) blitRect(&dest, &src, 0, 0, nullptr, 0.0f, mode);
  // ia = trunc(0.001 * 256) = 0, and operations 6-0xEF do nothing.
  blitRect(&dest, &src, 0, 0, nullptr, 0.001f, Add);
  for (BlendMode mode : {6u, 0x20u, 0xEFu, 0x10006u}) blitRect(&dest, &src, 0, 0, nullptr, 1.0f, mode);
  // Copy with a negative weight does nothing.
  blitRect(&dest, &src, 0, 0, nullptr, -0.5f, Copy);
  // The destination is not cleared between the calls above, so this one check covers them all, but
  // a failure does not tell which call wrote.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(at(dest, x, y), Untouched);
}

TEST(Blit, ExactCopyFormsAtFullAndHalfStrength) {
  // Seven pixels: the word forms work four at a time, with a tail.
  MemoryBitmap src(7, 1, 0), dest(7, 1, 0);
  // Each case fills the source with s and the destination with d, and expects result in all seven
  // pixels. At exactly 0.5 each byte is halved before adding: 3 / 2 + 1 / 2 = 1 + 0 = 1, and 255 /
  // 2 + 255 / 2 = 127 + 127 = 254, or 0xFE.
  struct Case {
    float alpha;
    BlendMode mode;
    Pixel s, d, result;
    const char* what;
  } cases[] = {
      {1.0f, Copy, 0x00ABCDEF, 0xFF000000, 0x00ABCDEF, "full strength copies all four bytes"},
      {1.0f, FilterSmooth, 0x00ABCDEF, 0xFF000000, 0x00ABCDEF, "filter bits are ignored"},
      // The halving sum gives 1 where the general formula gives 3 + trunc(-2 * 128 / 256) = 2.
      {0.5f, Copy, 0x03030303, 0x01010101, 0x01010101, "half strength halves and adds"},
      {0.5f, Copy, 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFEFE, "halving loses the low bits"},
      {0.5f, 0x20000, 0x03030303, 0x01010101, 0x01010101, "bits outside 0x100ff are ignored"},
      // ia = trunc(0.50001 * 256) = 128 in the general formula.
      {0.50001f, Copy, 0x03030303, 0x01010101, 0x02020202, "just above half takes the general formula"},
  };
  for (const Case& c : cases) {
    clearBitmap(&src, c.s);
    clearBitmap(&dest, c.d);
    blitRect(&dest, &src, 0, 0, nullptr, c.alpha, c.mode);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(at(dest, x, 0), c.result) << c.what << " at " << x;
  }
}

TEST(Blit, ChannelCopyMovesOneByte) {
  MemoryBitmap src(2, 2, 4), dest(2, 2, 4);
  // Byte n of the source, counted from the lowest, is 0x11 * (n + 1), so the value found in the
  // destination tells which byte was read.
  clearBitmap(&src, 0x44332211);
  for (int destByte = 0; destByte < 4; ++destByte)
    for (int srcByte = 0; srcByte < 4; ++srcByte) {
      clearBitmap(&dest, 0xDDCCBBAA);
      // Alpha plays no part once it is not 0.
      blitRect(&dest, &src, 0, 0, nullptr, 0.25f, channelCopyMode(destByte, srcByte));
      // Clears the target byte and puts the source byte in its place. For destByte 1 and srcByte
      // 2, 0xDDCCBBAA becomes 0xDDCC00AA and then 0xDDCC33AA.
      Pixel expected = 0xDDCCBBAA & ~(0xFFu << (8 * destByte));
      expected |= static_cast<Pixel>(0x11 * (srcByte + 1)) << (8 * destByte);
      EXPECT_EQ(at(dest, 1, 1), expected) << destByte << " from " << srcByte;
    }
  clearBitmap(&dest, 0xDDCCBBAA);
  // The mode is written as a number here, so the encoding is checked without relying on
  // channelCopyMode.
  blitRect(&dest, &src, 0, 0, nullptr, 1.0f, 0xF4);
  EXPECT_EQ(at(dest, 0, 0), 0xDDCC11AAu) << "0xF4 puts blue into green";
  blitRect(&dest, &src, 0, 0, nullptr, 0.0f, 0xFF);
  EXPECT_EQ(at(dest, 0, 0), 0xDDCC11AAu) << "alpha 0 does nothing, even for ChannelCopy";
}

// Twenty pixels: four alpha values, including both ends, times five colours whose channels differ
// from one another. For c = 200 they are 200, 55 and 1400 & 0xFF = 120.
std::vector<Pixel> rowOfSamples() {
  std::vector<Pixel> pixels;
  for (int a : {0, 1, 128, 255})
    for (int c : {0, 3, 127, 200, 255}) pixels.push_back(makePixel(c, 255 - c, (c * 7) & 0xFF, a));
  return pixels;
}

TEST(Blit, BlendModesApplyTheirArithmeticPerPixel) {
  const std::vector<Pixel> sources = rowOfSamples();
  std::vector<Pixel> destinations = sources;
  // Source sample i meets destination sample (i + 7) % 20. As 7 is not a multiple of the five
  // colours in a group, both the colour and the alpha of a pair differ: sample 0 has c = 0 and
  // alpha 0, its partner c = 127 and alpha 1.
  std::rotate(destinations.begin(), destinations.begin() + 7, destinations.end());
  const int count = static_cast<int>(sources.size());
  MemoryBitmap src(count, 1, 4), dest(count, 1, 4);
  std::copy(sources.begin(), sources.end(), src.getBits());

  for (BlendMode operation : {Copy, Add, Dodge, Multiply, SoftLight, HsvAdjust})
    for (bool sourceAlpha : {false, true})
      for (float alpha : {1.0f, 0.75f, 0.5f, 0.3f, -0.4f, 1.5f}) {
        const BlendMode mode = operation | (sourceAlpha ? UseSourceAlpha : 0) | FilterSmooth;
        // The half strength form rounds differently from the weighted reference, so plain Copy at
        // these two strengths has a test of its own.
        if (operation == Copy && !sourceAlpha && (alpha == 1.0f || alpha == 0.5f)) continue;  // exact forms
        if (sourceAlpha && (alpha < 0 || alpha > 1)) continue;  // weights outside 0..1 are not defined there
        // The blit changes dest in place, so it must be restored before each combination;
        // otherwise d would not be the value that was blended.
        std::copy(destinations.begin(), destinations.end(), dest.getBits());
        blitRect(&dest, &src, 0, 0, nullptr, alpha, mode);
        const int ia = weightFromAlpha(alpha);
        for (int i = 0; i < count; ++i) {
          const Pixel s = sources[i], d = destinations[i];
          Pixel expected;
          // Reached with alpha -0.4. This has to come before the weighted formula, which would
          // push the destination away from the source instead of leaving it as it was.
          if (operation == Copy && ia <= 0) {
            expected = d;
          } else if (operation == HsvAdjust) {
            // The weight scaled by the source alpha, with the fraction dropped. For ia = 192,
            // alpha 255 gives (192 + 192 * 255) / 256 = 192, the full weight, alpha 128 gives 96
            // and alpha 0 gives 0.
            const int w = sourceAlpha ? (ia + ia * alphaOf(s)) / 256 : ia;
            // The alpha byte comes from the source whatever the weight, even where w is 0 and the
            // colour does not change.
            expected = hsvAdjustColour(d, redOf(s), greenOf(s), blueOf(s), w) | (s & 0xFF000000);
          } else if (sourceAlpha) {
            expected = testing::referenceSourceAlpha(operation, s, d, ia);
          } else {
            expected = testing::referenceWeighted(operation, testing::channelsOfPixel(s), d, ia);
          }
          ASSERT_EQ(at(dest, i, 0), expected)
              << std::hex << "mode " << mode << " s " << s << " d " << d << std::dec << " alpha " << alpha;
        }
      }
}

// A top-down and a bottom-up bitmap holding the same picture must give the
// same picture after any blit.
TEST(Blit, BottomUpBitmapsGiveTheSamePicture) {
  // Drawn at (2, -1), this loses its first row: source rows 3 to 5 land on rows 0 to 2, and
  // columns 1 to 6 on columns 2 to 7. The clipping at the top thus has to work for both row
  // orders.
  const BlitRect rect{1, 2, 7, 6};
  for (BlendMode mode : {BlendMode{Copy}, BlendMode{Add}, channelCopyMode(3, 0), Copy | UseSourceAlpha})
    for (float alpha : {1.0f, 0.5f, 0.7f}) {
      MemoryBitmap srcTop(8, 7, 4), destTop(9, 6, 4);
      testing::FlippedBitmap srcBottom(8, 7, 10);
      for (PixelBitmap* b : {static_cast<PixelBitmap*>(&srcTop), static_cast<PixelBitmap*>(&srcBottom)})
        fillPattern(*b);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) rowAddress(destTop, y)[x] = 0x40302010u * static_cast<Pixel>(x + 3 * y + 1);
      // The top-down pair supplies the picture the other pairings are held against.
      blitRect(&destTop, &srcTop, 2, -1, &rect, alpha, mode);
      for (PixelBitmap* src : {static_cast<PixelBitmap*>(&srcTop), static_cast<PixelBitmap*>(&srcBottom)}) {
        testing::FlippedBitmap dest(9, 6, 12);
        MemoryBitmap destDown(9, 6, 4);
        for (PixelBitmap* d : {static_cast<PixelBitmap*>(&dest), static_cast<PixelBitmap*>(&destDown)}) {
          // Must be the same starting picture as in destTop, since Add and the weighted modes read
          // the destination. The product may exceed 32 bits; unsigned arithmetic wraps it alike in
          // both places.
          for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) rowAddress(*d, y)[x] = 0x40302010u * static_cast<Pixel>(x + 3 * y + 1);
          blitRect(d, src, 2, -1, &rect, alpha, mode);
          for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
              ASSERT_EQ(at(*d, x, y), at(destTop, x, y))
                  << "mode " << mode << " alpha " << alpha << " at " << x << ", " << y;
        }
      }
    }
}

// Tightly stored rows copied at full width form one block of memory; the
// copy must still land row for row, top-down or bottom-up.
TEST(Blit, FullWidthCopiesOfTightRows) {
  for (bool srcFlipped : {false, true})
    for (bool destFlipped : {false, true}) {
      MemoryBitmap srcTop(6, 5, 0), destTop(6, 7, 0);
      testing::FlippedBitmap srcBottom(6, 5), destBottom(6, 7);
      PixelBitmap& src = srcFlipped ? static_cast<PixelBitmap&>(srcBottom) : srcTop;
      PixelBitmap& dest = destFlipped ? static_cast<PixelBitmap&>(destBottom) : destTop;
      fillPattern(src);
      clearBitmap(&dest, Untouched);
      // Five rows are asked for from source row 1, but four exist. They fill destination rows 3 to
      // 6, so row y shows source row y - 2, and rows 0 to 2 must stay as they were.
      blit(&dest, &src, 0, 3, 0, 1, 6, 5, 1.0f, Copy);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 6; ++x)
          ASSERT_EQ(at(dest, x, y), y >= 3 ? sourcePixel(x, y - 2) : Untouched)
              << "flipped source " << srcFlipped << ", flipped destination " << destFlipped << " at " << x << ", " << y;
    }
}

TEST(Blit, OverlappingBlitWithinARow) {
  MemoryBitmap bitmap(8, 2, 4);
  fillPattern(bitmap);
  // Source and destination are the same memory, one pixel apart. A plain copy from left to right
  // would read pixels it had just written and spread column 0 over the whole row.
  blitRect(&bitmap, &bitmap, 1, 0, nullptr, 1.0f, Copy);
  EXPECT_EQ(at(bitmap, 0, 0), sourcePixel(0, 0));
  for (int x = 1; x < 8; ++x) EXPECT_EQ(at(bitmap, x, 1), sourcePixel(x - 1, 1)) << x;
}

TEST(CopyBitmap, MakesAnExactCopy) {
  MemoryBitmap src(7, 3, 4);
  fillPattern(src);
  MemoryBitmap dest(0, 0, 4);
  copyBitmap(&dest, &src);
  ASSERT_EQ(dest.getWidth(), 7);
  ASSERT_EQ(dest.getHeight(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(at(dest, x, y), sourcePixel(x, y));

  // The destination starts at another size and is resized by the copy. Its rows are stored
  // bottom-up, yet the picture must read the same way up.
  testing::FlippedBitmap bottomUp(2, 2);
  copyBitmap(&bottomUp, &src);
  ASSERT_EQ(bottomUp.getWidth(), 7);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(at(bottomUp, x, y), sourcePixel(x, y));

  // A null bitmap on either side makes the call do nothing: dest keeps the size and pixels of the
  // first copy.
  copyBitmap(nullptr, &src);
  copyBitmap(&dest, nullptr);
  EXPECT_EQ(dest.getWidth(), 7);
  EXPECT_EQ(at(dest, 6, 2), sourcePixel(6, 2));
}

TEST(CopyBitmap, CopiesASubBitmapWindow) {
  MemoryBitmap parent(10, 10, 4);
  fillPattern(parent);
  // A view of columns 3 to 7 and rows 4 and 5. The copy must take its size from the window and not
  // from the parent, so its last pixel (4, 1) is parent pixel (7, 5).
  SubBitmap window(&parent, 3, 4, 5, 2);
  MemoryBitmap dest(1, 1, 4);
  copyBitmap(&dest, &window);
  ASSERT_EQ(dest.getWidth(), 5);
  ASSERT_EQ(dest.getHeight(), 2);
  EXPECT_EQ(at(dest, 0, 0), sourcePixel(3, 4));
  EXPECT_EQ(at(dest, 4, 1), sourcePixel(7, 5));
}

}  // namespace
}  // namespace vistrel
