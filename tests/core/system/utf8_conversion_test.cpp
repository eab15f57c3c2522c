// The conversions between UTF-8 and UTF-16: whole texts with U+FFFD for what
// does not convert, the strict conversion that refuses it, and the cut
// conversion that never ends in half a character.
#include "system/utf8_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vistrel {
namespace {

// Checks the conversions against byte and unit sequences written out by hand. Valid pairs go
// through both directions and the strict functions, which must agree; broken input then shows
// where they part, since the strict ones answer 0. The last test varies the room given to the cut
// conversions and compares both of them with the same expected bytes.
struct Pair {
  const char* what;
  std::string utf8;
  std::wstring wide;
};

const Pair ValidPairs[] = {
    {"empty", "", L""},
    {"ASCII", "vistrel.gif", L"vistrel.gif"},
    {"two-byte sequences", "\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
    {"three-byte sequences", "\xE7\xBE\x8E\xE5\x92\xB2", L"\u7F8E\u54B2"},
    {"a character beyond the BMP as a surrogate pair", "a\xF0\x9F\x98\x80z", L"a\xD83D\xDE00z"},
};

TEST(Utf8Conversion, WholeTextsRoundTripAndStrictConversionAgrees) {
  for (const Pair& pair : ValidPairs) {
    SCOPED_TRACE(pair.what);
    EXPECT_EQ(utf8ToWideText(pair.utf8), pair.wide);
    EXPECT_EQ(wideToUtf8Text(pair.wide.c_str()), pair.utf8);
    wchar_t strict[32] = {};
    // The count includes the terminator: "a", a surrogate pair and "z" are four units and give 5.
    // Empty text gives 1, which leaves 0 free to mean failure.
    EXPECT_EQ(strictUtf8Units(pair.utf8.c_str()), static_cast<int>(pair.wide.size()) + 1);
    EXPECT_EQ(strictUtf8ToWide(pair.utf8.c_str(), strict, 32), static_cast<int>(pair.wide.size()) + 1);
    EXPECT_EQ(std::wstring(strict), pair.wide);
  }
}

TEST(Utf8Conversion, WhatDoesNotConvertBecomesAReplacementCharacterOrFailsStrictly) {
  const struct {
    const char* what;
    std::string utf8;
  } invalid[] = {
      {"a byte that begins nothing",
       "a\xFF"
       "b"},
      {"a sequence cut short",
       "a\xE7\xBE"
       "b"},
      {"an overlong encoding",
       "a\xC0\xAF"
       "b"},
  };
  for (const auto& test : invalid) {
    SCOPED_TRACE(test.what);
    const std::wstring wide = utf8ToWideText(test.utf8);
    // How many U+FFFD one broken sequence yields is left open, so only the ends and the presence
    // of one are checked.
    ASSERT_GE(wide.size(), 3u);
    EXPECT_EQ(wide.front(), L'a');
    EXPECT_EQ(wide.back(), L'b');
    EXPECT_NE(wide.find(L'\uFFFD'), std::wstring::npos);
    wchar_t strict[32] = {};
    EXPECT_EQ(strictUtf8Units(test.utf8.c_str()), 0);
    EXPECT_EQ(strictUtf8ToWide(test.utf8.c_str(), strict, 32), 0);
  }
  EXPECT_EQ(wideToUtf8Text(L"x\xD800y"), "x\xEF\xBF\xBDy");
  EXPECT_EQ(wideToUtf8Text(nullptr), "");
}

TEST(Utf8Conversion, CutConversionsStopAtACharacterBoundary) {
  // The size counts the terminator. The whole text is 1 + 2 + 4 = 7 bytes and needs 8; size 3 has
  // room for "a" and half of the next character, so only "a" is kept.
  const struct {
    int size;
    const char* expected;
  } cases[] = {
      {1, ""}, {2, "a"}, {3, "a"}, {4, "a\xC3\xA9"}, {5, "a\xC3\xA9"}, {8, "a\xC3\xA9\xF0\x9F\x98\x80"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.size);
    char buffer[16];
    // The fill leaves no stray zero that could pass for the terminator the function has to write.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(wideToUtf8Cut(L"a\u00E9\xD83D\xDE00", buffer, test.size), static_cast<int>(std::strlen(test.expected)));
    EXPECT_STREQ(buffer, test.expected);
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(copyUtf8Cut("a\xC3\xA9\xF0\x9F\x98\x80", buffer, test.size),
              static_cast<int>(std::strlen(test.expected)));
    EXPECT_STREQ(buffer, test.expected);
  }
  char untouched = 'X';
  // Without room even for a terminator the answer is -1, because 0 already means an empty result,
  // as with size 1.
  EXPECT_EQ(wideToUtf8Cut(L"a", &untouched, 0), -1);
  EXPECT_EQ(untouched, 'X');
}

}  // namespace
}  // namespace vistrel
