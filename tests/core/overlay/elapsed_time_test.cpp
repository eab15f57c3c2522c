// drawElapsedTime: the label, the box geometry and the measure-only call.
#include <gtest/gtest.h>

#include "overlay/elapsed_time.h"
#include "raster/font.h"
#include "raster/memory_bitmap.h"
#include "tests/support/pixel_at.h"

namespace vistrel {
namespace {

// A colour that is neither black nor white, so a pixel the overlay left alone can't be mistaken
// for part of the box or the label.
constexpr Pixel Untouched = 0xFF336699;
constexpr Pixel Black = 0xFF000000;
constexpr Pixel White = 0xFFFFFFFF;

using testing::at;

TEST(ElapsedTime, DrawsTheLabelOnABlackBoxInTheCorner) {
  const struct {
    int seconds;
    const char* label;
    int right, bottom;
    // Left, top, width and height. The width is 8 for each character plus 4 on either side, so
    // "1:05" takes 4 * 8 + 8 = 40 and starts at 320 - 40 = 280; "100:00" takes 56 and starts at
    // 264.
    DiffRect box;
  } cases[] = {
      {65, "1:05", 320, 240, {280, 224, 40, 16}},   {-3, "0:00", 320, 240, {280, 224, 40, 16}},
      {0, "0:00", 320, 240, {280, 224, 40, 16}},    {599, "9:59", 100, 50, {60, 34, 40, 16}},
      {600, "10:00", 320, 240, {272, 224, 48, 16}}, {6000, "100:00", 320, 240, {264, 224, 56, 16}},
  };
  for (const auto& c : cases) {
    MemoryBitmap frame(c.right, c.bottom, 4);
    clearBitmap(&frame, Untouched);
    // No expected box has a -1 in it, so a field that the call fails to write shows up as a
    // mismatch.
    DiffRect box{-1, -1, -1, -1};
    drawElapsedTime(&frame, c.seconds, &box, c.right, c.bottom);
    SCOPED_TRACE(c.label);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.width, c.box.width);
    EXPECT_EQ(box.height, c.box.height);

    // The expected picture: the label's glyphs drawn independently onto a
    // black box, inset by 4.
    MemoryBitmap expected(c.box.width, c.box.height, 4);
    clearBitmap(&expected, Black);
    drawText(&expected, 4, 4, c.label, White, 1.0f, Copy);
    for (int y = 0; y < c.bottom; ++y) {
      for (int x = 0; x < c.right; ++x) {
        // The box ends exactly at the frame's right and bottom edges, so its left and top are
        // enough to tell inside from outside.
        const bool inBox = x >= c.box.left && y >= c.box.top;
        const Pixel want = inBox ? at(expected, x - c.box.left, y - c.box.top) : Untouched;
        ASSERT_EQ(at(frame, x, y), want) << x << ", " << y;
      }
    }
  }
}

TEST(ElapsedTime, MeasuresWithoutAFrameAndDrawsWithoutABox) {
  DiffRect box{};
  // A null frame asks for the geometry alone; the box must equal that of the drawn 65-second case.
  drawElapsedTime(nullptr, 65, &box, 320, 240);
  EXPECT_EQ(box.left, 280);
  EXPECT_EQ(box.top, 224);
  EXPECT_EQ(box.width, 40);
  EXPECT_EQ(box.height, 16);

  MemoryBitmap frame(50, 20, 4);
  clearBitmap(&frame, Untouched);
  // The 40 x 16 box starts at (50 - 40, 20 - 16) = (10, 4), so the two pixels checked lie on
  // either side of its left edge.
  drawElapsedTime(&frame, 5, nullptr, 50, 20);
  EXPECT_EQ(at(frame, 10, 4), Black);
  EXPECT_EQ(at(frame, 9, 4), Untouched);
  // A box reaching past the frame's edges is clipped.
  drawElapsedTime(&frame, 5, nullptr, 30, 8);
  // With its corner at (30, 8) the box starts at (-10, -8), leaving columns 0-29 and rows 0-7
  // visible. The three points lie outside the box drawn just before, so they show only what this
  // call did.
  EXPECT_EQ(at(frame, 0, 7), Black);
  EXPECT_EQ(at(frame, 30, 0), Untouched);
  EXPECT_EQ(at(frame, 0, 8), Untouched);
}

}  // namespace
}  // namespace vistrel
