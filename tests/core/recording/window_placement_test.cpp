// The "wnd_r" setting: which texts restore the window and which leave it
// where its template puts it.
#include "recording/window_placement.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(WindowPlacement, ReadsFourNumbers) {
  struct Case {
    const char* text;
    WindowPlacement expected;
  };
  const Case cases[] = {
      {"100 50 740 530", {100, 50, 740, 530}},
      {"-1910 -20 -10 500", {-1910, -20, -10, 500}},
      {"+5 +6 +7 +8", {5, 6, 7, 8}},
      // Blanks before each number and runs of spaces between them.
      {"  1   2    3     4", {1, 2, 3, 4}},
      {"1 2 3 4 trailing words", {1, 2, 3, 4}},
      // Anything after a number up to the next space is passed over.
      {"1px 2px 3px 4", {1, 2, 3, 4}},
      // The fourth number may be missing its digits; it reads 0.
      {"1 2 3 x", {1, 2, 3, 0}},
      // Bottom above top is only refused when equal.
      {"10 300 20 200", {10, 300, 20, 200}},
      // Numbers beyond int stay at its ends.
      {"-99999999999 0 99999999999 1", {-2147483647 - 1, 0, 2147483647, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WindowPlacement placement;
    ASSERT_TRUE(parseWindowPlacement(c.text, &placement));
    EXPECT_EQ(placement.left, c.expected.left);
    EXPECT_EQ(placement.top, c.expected.top);
    EXPECT_EQ(placement.right, c.expected.right);
    EXPECT_EQ(placement.bottom, c.expected.bottom);
  }
}

TEST(WindowPlacement, RefusesTextsThatDoNotDescribeAWindow) {
  const char* const texts[] = {
      "",
      "10 20 10 300",    // left equal to right
      "50 20 10 300",    // left beyond right
      "10 20 30 20",     // top equal to bottom
      "10 20 30",        // three numbers
      "10 20 30 ",       // three numbers and a space
      "10 20 30   ",     // and several
      "10,20,30,40",     // no spaces: the fourth number is never reached
      "10\t20\t30\t40",  // tabs do not separate numbers
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    WindowPlacement placement{7, 7, 7, 7};
    EXPECT_FALSE(parseWindowPlacement(text, &placement));
    EXPECT_EQ(placement.left, 7);
    EXPECT_EQ(placement.bottom, 7);
  }
}

TEST(WindowPlacement, WritesWhatItReads) {
  const WindowPlacement placement{-8, 12, 640, 480};
  EXPECT_EQ(formatWindowPlacement(placement), "-8 12 640 480");
  WindowPlacement read;
  ASSERT_TRUE(parseWindowPlacement(formatWindowPlacement(placement), &read));
  EXPECT_EQ(read.left, -8);
  EXPECT_EQ(read.top, 12);
  EXPECT_EQ(read.right, 640);
  EXPECT_EQ(read.bottom, 480);
}

// A 1920 x 1080 screen and a 30-pixel bar: windows whose bar can still be
// taken hold of stay; the others come back on the screen with their size
// where it fits.
TEST(WindowPlacement, MovesAWindowWhoseBarCannotBeGrabbedOntoTheScreen) {
  const WindowPlacement screen = {0, 0, 1920, 1080};
  const WindowPlacement secondMonitorLeft = {-1280, -200, 1920, 1080};
  constexpr int Bar = 30;
  struct Case {
    const char* what;
    WindowPlacement window;
    WindowPlacement screen;
    WindowPlacement expected;
  };
  const Case cases[] = {
      {"wholly on the screen", {100, 50, 740, 530}, screen, {100, 50, 740, 530}},
      {"past the left edge with 48 pixels of bar left", {-592, 50, 48, 530}, screen, {-592, 50, 48, 530}},
      {"past the left edge with 47 pixels of bar left", {-593, 50, 47, 530}, screen, {0, 50, 640, 530}},
      {"past the right edge with 48 pixels left", {1872, 50, 2512, 530}, screen, {1872, 50, 2512, 530}},
      {"past the right edge with 47 pixels left", {1873, 50, 2513, 530}, screen, {1280, 50, 1920, 530}},
      {"title bar above the top, bar on the screen", {100, -400, 740, 80}, screen, {100, -400, 740, 80}},
      {"bar above the top", {100, -470, 740, 10}, screen, {100, 0, 740, 480}},
      {"half the bar below the bottom", {100, 615, 740, 1095}, screen, {100, 615, 740, 1095}},
      {"more than half the bar below the bottom", {100, 616, 740, 1096}, screen, {100, 600, 740, 1080}},
      {"far off every screen", {5000, 5000, 6000, 6000}, screen, {920, 80, 1920, 1080}},
      {"off the screen and wider than it", {-5000, 20, 0, 500}, screen, {0, 20, 1920, 500}},
      {"off the screen and taller than it", {3000, -9000, 3600, 9000}, screen, {1320, 0, 1920, 1080}},
      {"on a monitor left of the main one", {-1200, -150, -600, 300}, secondMonitorLeft, {-1200, -150, -600, 300}},
      {"at the ends of int", {-2147483647 - 1, -2147483647 - 1, 2147483647, -2147483647}, screen, {0, 0, 1920, 1}},
      {"a screen without pixels changes nothing", {5000, 5000, 6000, 6000}, {0, 0, 0, 0}, {5000, 5000, 6000, 6000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowPlacement placed = placeOnScreen(c.window, c.screen, Bar);
    EXPECT_EQ(formatWindowPlacement(placed), formatWindowPlacement(c.expected));
  }
}

// A typed size keeps the whole window on the screen: the size is held to
// the screen's and the window moves back onto it only as far as it must.
TEST(WindowPlacement, KeepsAWindowOfATypedSizeWholeOnTheScreen) {
  const WindowPlacement screen{0, 0, 1920, 1080};
  const struct {
    const char* name;
    WindowPlacement window;
    long long addedWidth, addedHeight;
    WindowPlacement screen;
    WindowPlacement expected;
  } cases[] = {
      {"within the screen", {200, 150, 751, 485}, 89, 45, screen, {200, 150, 840, 530}},
      {"smaller", {200, 150, 751, 485}, -300, -200, screen, {200, 150, 451, 285}},
      {"8000 x 8000", {200, 150, 751, 485}, 8000 - 537, 8000 - 303, screen, {0, 0, 1920, 1080}},
      {"past the right and bottom edges", {1500, 900, 1700, 1000}, 300, 150, screen, {1420, 830, 1920, 1080}},
      {"below the minimum", {200, 150, 751, 485}, -1000, -1000, screen, {200, 150, 360, 270}},
      {"off the left edge already", {-400, 100, 100, 400}, 100, 0, screen, {0, 100, 600, 400}},
      {"a monitor left of the primary", {-1800, 100, -1300, 400}, 2000, 0, {-1920, 0, 0, 1200}, {-1920, 100, 0, 400}},
      {"sizes beyond int", {200, 150, 751, 485}, 99999999999LL, -99999999999LL, screen, {0, 150, 1920, 270}},
      {"a screen without pixels", {200, 150, 751, 485}, 100, -1000, {0, 0, 0, 0}, {200, 150, 851, 270}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowPlacement placed = placeTypedSize(c.window, c.addedWidth, c.addedHeight, c.screen, 160, 120);
    EXPECT_EQ(formatWindowPlacement(placed), formatWindowPlacement(c.expected));
  }
}

}  // namespace
}  // namespace vistrel
