// drawPressRings: the black and the white ring around the hot spot.
#include <gtest/gtest.h>

#include "overlay/press_rings.h"
#include "raster/memory_bitmap.h"
#include "raster/sub_bitmap.h"
#include "tests/support/pixel_at.h"

namespace vistrel {
namespace {

constexpr Pixel Grey = 0xFF808080;

using testing::at;

TEST(PressRings, BlackOutsideWhiteInsideCentredBelowRightOfTheHotSpot) {
  MemoryBitmap frame(100, 100, 4);
  clearBitmap(&frame, Grey);
  drawPressRings(frame, 49, 49);
  // Centre (50, 50): the black ring's axis pixels at distance 10, the white
  // ring's at 9; outside, inside and the centre stay as they were.
  const struct {
    int x, y;
    Pixel expected;
  } cases[] = {
      {50, 40, 0xFF000000}, {60, 50, 0xFF000000}, {50, 60, 0xFF000000}, {40, 50, 0xFF000000},
      {50, 41, 0xFFFFFFFF}, {59, 50, 0xFFFFFFFF}, {50, 59, 0xFFFFFFFF}, {41, 50, 0xFFFFFFFF},
      {50, 39, Grey},       {50, 42, Grey},       {50, 50, Grey},       {49, 49, Grey},
  };
  for (const auto& c : cases) EXPECT_EQ(at(frame, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(PressRings, HotSpotAtTheCornerIsClippedToTheFrame) {
  MemoryBitmap parent(60, 60, 4);
  clearBitmap(&parent, Grey);
  SubBitmap frame(&parent, 20, 20, 30, 30);
  drawPressRings(frame, 0, 0);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (x < 20 || y < 20 || x >= 50 || y >= 50) {
        ASSERT_EQ(at(parent, x, y), Grey) << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(at(frame, 1, 11), 0xFF000000u);
  EXPECT_EQ(at(frame, 11, 1), 0xFF000000u);
  EXPECT_EQ(at(frame, 1, 10), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vistrel
