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

}  // namespace
}  // namespace vistrel
