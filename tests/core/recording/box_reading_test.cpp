// How the boxes of the main window read what was typed into them.
#include "recording/box_reading.h"

#include <gtest/gtest.h>

#include <limits>

namespace vistrel {
namespace {

// Leading blanks and one plus sign are passed over and reading ends at the first character that is
// no digit, so "12abc" gives 12. A number beyond int is still accepted, as the largest int, while
// a minus or a lack of digits is refused.
TEST(BoxReading, UnsignedNumbers) {
  struct Case {
    const char* text;
    bool reads;
    int value;
  };
  const Case cases[] = {
      {"640", true, 640},
      {"  12", true, 12},
      {"+7", true, 7},
      {"08", true, 8},
      {"12abc", true, 12},
      {"0", true, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-5", false, 0},
      {"abc", false, 0},
      {"+", false, 0},
      {"+-3", false, 0},
      {"99999999999999", true, std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -1, so finding it afterwards shows that a refused text left the output
    // untouched.
    int value = -1;
    EXPECT_EQ(readUnsignedBox(c.text, &value), c.reads);
    EXPECT_EQ(value, c.reads ? c.value : -1);
  }
}

TEST(BoxReading, TheFrameRateBoxIgnoresTextOutsideItsRange) {
  int maxfps = 8;
  // Out of range means refused here, not held to the nearest end: "1001" does not become 1000.
  for (const char* text : {"", "0", "000", "x", "1001", "99999999999"}) {
    EXPECT_FALSE(frameRateFromBox(text, &maxfps)) << text;
  }
  EXPECT_EQ(maxfps, 8);
  ASSERT_TRUE(frameRateFromBox("1000", &maxfps));
  EXPECT_EQ(maxfps, 1000);
  ASSERT_TRUE(frameRateFromBox("1", &maxfps));
  EXPECT_EQ(maxfps, 1);
}

TEST(BoxReading, SizeBoxesKeepTheCurrentSizeBelowTheMinimum) {
  // Typing 640 digit by digit: only the third digit changes the width.
  EXPECT_EQ(captureDimensionFromBox("6", MinimumTypedWidth, 813), 813);
  EXPECT_EQ(captureDimensionFromBox("64", MinimumTypedWidth, 813), 813);
  EXPECT_EQ(captureDimensionFromBox("640", MinimumTypedWidth, 813), 640);
  // One below and exactly at each minimum: 159 keeps the current 813, 160 replaces it.
  EXPECT_EQ(captureDimensionFromBox("159", MinimumTypedWidth, 813), 813);
  EXPECT_EQ(captureDimensionFromBox("160", MinimumTypedWidth, 813), 160);
  EXPECT_EQ(captureDimensionFromBox("119", MinimumTypedHeight, 500), 500);
  EXPECT_EQ(captureDimensionFromBox("120", MinimumTypedHeight, 500), 120);
  EXPECT_EQ(captureDimensionFromBox("", MinimumTypedHeight, 500), 500);
}

}  // namespace
}  // namespace vistrel
