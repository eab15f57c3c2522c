// clipToScreen and wholeOnScreen: what of an area can be read from the screen.
#include <gtest/gtest.h>

#include <climits>

#include "recording/screen_rect.h"

namespace vistrel {
namespace {

// Checks, against a 640 x 480 screen, how an area given by its corner and size is cut to the part
// the screen can supply, and when it counts as lying on the screen uncut. A table drives
// clipToScreen; wholeOnScreen is asked about areas at the edges and just past them. Both tests
// include corners near the ends of int, where adding the size to the corner would not fit.
TEST(ClipToScreen, KeepsTheOnScreenPartOnly) {
  const struct {
    const char* what;
    ScreenRect area;
    ScreenRect expected;
  } cases[] = {
      {"inside", {10, 20, 100, 50}, {10, 20, 100, 50}},
      {"the whole screen", {0, 0, 640, 480}, {0, 0, 640, 480}},
      {"over the left edge", {-30, 10, 100, 50}, {0, 10, 70, 50}},
      {"over the top edge", {10, -5, 100, 50}, {10, 0, 100, 45}},
      {"over the right and bottom edges", {600, 450, 100, 50}, {600, 450, 40, 30}},
      {"larger than the screen on all sides", {-10, -10, 700, 500}, {0, 0, 640, 480}},
      {"touching the right edge from outside", {640, 0, 10, 10}, {0, 0, 0, 0}},
      {"wholly left of the screen", {-100, 0, 100, 10}, {0, 0, 0, 0}},
      {"wholly below the screen", {0, 480, 10, 10}, {0, 0, 0, 0}},
      {"empty", {10, 10, 0, 10}, {0, 0, 0, 0}},
      {"negative size", {10, 10, -5, 10}, {0, 0, 0, 0}},
      // The sums would overflow int.
      {"near the end of int", {INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX}, {0, 0, 0, 0}},
      {"from the start of int", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 0, 0}},
      {"huge from far left", {-1000000, 5, INT_MAX, 10}, {0, 5, 640, 10}},
  };
  for (const auto& c : cases) {
    // An area that starts at -30 and is 100 wide ends at 70, so 70 columns from 0 remain.
    const ScreenRect clipped = clipToScreen(c.area, 640, 480);
    // Both sizes must be 0 even when the area misses the screen on one axis alone; the corner of
    // an empty result is not compared.
    if (isEmpty(c.expected)) {
      EXPECT_TRUE(isEmpty(clipped)) << c.what;
      EXPECT_EQ(clipped.width, 0) << c.what;
      EXPECT_EQ(clipped.height, 0) << c.what;
      continue;
    }
    EXPECT_EQ(clipped.left, c.expected.left) << c.what;
    EXPECT_EQ(clipped.top, c.expected.top) << c.what;
    EXPECT_EQ(clipped.width, c.expected.width) << c.what;
    EXPECT_EQ(clipped.height, c.expected.height) << c.what;
  }
}

TEST(ClipToScreen, WholeOnScreenOnlyWhenNothingIsCut) {
  EXPECT_TRUE(wholeOnScreen({0, 0, 640, 480}, 640, 480));
  EXPECT_TRUE(wholeOnScreen({639, 479, 1, 1}, 640, 480));
  // Column 639 is the last one, so a width of 2 would end at 641.
  EXPECT_FALSE(wholeOnScreen({639, 479, 2, 1}, 640, 480));
  EXPECT_FALSE(wholeOnScreen({-1, 0, 10, 10}, 640, 480));
  // An empty area is refused although nothing of it is cut.
  EXPECT_FALSE(wholeOnScreen({0, 0, 0, 0}, 640, 480));
  EXPECT_FALSE(wholeOnScreen({INT_MAX, 0, INT_MAX, 1}, 640, 480));
}

}  // namespace
}  // namespace vistrel
