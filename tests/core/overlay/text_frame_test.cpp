// composeTextFrame: line layout in 32-pixel slots, the big-font doubling,
// and the plain and darkened backgrounds.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/text_frame.h"
#include "raster/font.h"
#include "raster/memory_bitmap.h"
#include "tests/support/pixel_at.h"

namespace vistrel {
namespace {

constexpr Pixel Untouched = 0xFF336699;
constexpr Pixel White = 0xFFFFFFFF;

using testing::at;

struct Line {
  const char* text;
  int x, y;
};

// A width x height bitmap of background with each line drawn independently
// at its expected place.
void drawExpected(MemoryBitmap& expected, Pixel background, const std::vector<Line>& lines) {
  clearBitmap(&expected, background);
  for (const Line& line : lines) drawText(&expected, line.x, line.y, line.text, White, 1.0f, Copy);
}

void expectSame(const PixelBitmap& actual, const PixelBitmap& expected) {
  ASSERT_EQ(actual.getWidth(), expected.getWidth());
  ASSERT_EQ(actual.getHeight(), expected.getHeight());
  for (int y = 0; y < actual.getHeight(); ++y) {
    for (int x = 0; x < actual.getWidth(); ++x) ASSERT_EQ(at(actual, x, y), at(expected, x, y)) << x << ", " << y;
  }
}

TEST(TextFrame, LinesAreCentredInSlotsOnAPlainBackground) {
  const struct {
    const char* text;
    int width, height;
    std::vector<Line> lines;
  } cases[] = {
      {"Hello", 320, 240, {{"Hello", 140, 104}}},
      {"ab\ncdef", 200, 100, {{"ab", 92, 18}, {"cdef", 84, 50}}},
      // The carriage return measures and draws as nothing.
      {"ab\r\ncd", 200, 100, {{"ab", 92, 18}, {"cd", 92, 50}}},
      {"x\n\ny", 64, 120, {{"x", 28, 12}, {"y", 28, 76}}},
      // Lines wider or more than the frame hang over its edges evenly.
      {"0123456789", 40, 20, {{"0123456789", -20, -6}}},
      // Lines are centred by their characters' widths, not their bytes: "Привет"
      // is six cells in twelve bytes, the two kanji and the emoji two cells
      // each.
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n\xE5\xBD\x95\xE5\xB1\x8F \xF0\x9F\x8E\xAC",
       200,
       100,
       {{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 76, 18},
        {"\xE5\xBD\x95\xE5\xB1\x8F \xF0\x9F\x8E\xAC", 72, 50}}},
  };
  for (const auto& c : cases) {
    MemoryBitmap frame(c.width, c.height, 4);
    clearBitmap(&frame, Untouched);
    composeTextFrame(frame, c.text, TextFrameBackground::Plain, c.width, c.height, 1.0f, TextFrameFont::Normal,
                     nullptr);
    MemoryBitmap expected(c.width, c.height, 4);
    drawExpected(expected, 0, c.lines);
    SCOPED_TRACE(c.text);
    expectSame(frame, expected);
  }
}

TEST(TextFrame, BigFontDoublesEveryPixelOfTheHalfSizeText) {
  MemoryBitmap frame(320, 240, 4);
  clearBitmap(&frame, Untouched);
  composeTextFrame(frame, "Hello", TextFrameBackground::Plain, 320, 240, 1.0f, TextFrameFont::Big, nullptr);
  MemoryBitmap half(160, 120, 4);
  drawExpected(half, 0, {{"Hello", 60, 44}});
  int left = 320, top = 240, right = 0, bottom = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(at(frame, x, y), at(half, x / 2, y / 2)) << x << ", " << y;
      if (at(frame, x, y) == White) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    }
  }
  // The word shows within 80 x 16 at (120, 88).
  EXPECT_GE(left, 120);
  EXPECT_GE(top, 88);
  EXPECT_LE(right, 200);
  EXPECT_LE(bottom, 104);
  EXPECT_EQ(top, 88);
}

TEST(TextFrame, DarkenedSnapshotKeepsTheFrameSizeAndIgnoresBigFont) {
  MemoryBitmap snapshot(200, 100, 4);
  clearBitmap(&snapshot, 0xFFFFFFFF);
  for (TextFrameFont font : {TextFrameFont::Normal, TextFrameFont::Big}) {
    MemoryBitmap frame(200, 100, 4);
    clearBitmap(&frame, Untouched);
    composeTextFrame(frame, "ab\ncdef", TextFrameBackground::DarkenedSnapshot, 200, 100, 0.5f, font, &snapshot);
    // Black at half weight over white takes the halving sum on whole words.
    MemoryBitmap expected(200, 100, 4);
    drawExpected(expected, 0xFE7F7F7F, {{"ab", 92, 18}, {"cdef", 84, 50}});
    expectSame(frame, expected);
  }
  // The snapshot itself is left as it was.
  EXPECT_EQ(at(snapshot, 0, 0), 0xFFFFFFFFu);
}

TEST(TextFrame, EmptyAndAbsentText) {
  MemoryBitmap snapshot(40, 30, 4);
  clearBitmap(&snapshot, 0xFF808080);
  const struct {
    const char* text;
    TextFrameBackground background;
    Pixel everywhere;
  } cases[] = {
      // An empty text still gives the background.
      {"", TextFrameBackground::Plain, 0},
      {"", TextFrameBackground::DarkenedSnapshot, 0xFE404040},
      {"\n\n", TextFrameBackground::Plain, 0},
      // No text: a plain frame is only cleared, a darkened one not touched.
      {nullptr, TextFrameBackground::Plain, 0},
      {nullptr, TextFrameBackground::DarkenedSnapshot, Untouched},
  };
  for (const auto& c : cases) {
    MemoryBitmap frame(40, 30, 4);
    clearBitmap(&frame, Untouched);
    composeTextFrame(frame, c.text, c.background, 40, 30, 0.5f, TextFrameFont::Big, &snapshot);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        ASSERT_EQ(at(frame, x, y), c.everywhere) << (c.text ? c.text : "(none)") << " at " << x << ", " << y;
      }
    }
  }
}

TEST(TextFrame, MissingSnapshotGivesBlackAndEmptyFramesAreSafe) {
  MemoryBitmap frame(40, 30, 4);
  clearBitmap(&frame, Untouched);
  composeTextFrame(frame, "", TextFrameBackground::DarkenedSnapshot, 40, 30, 0.5f, TextFrameFont::Normal, nullptr);
  EXPECT_EQ(at(frame, 20, 15), 0x7F000000u);
  MemoryBitmap empty(0, 0, 4);
  composeTextFrame(empty, "title", TextFrameBackground::Plain, 0, 0, 1.0f, TextFrameFont::Big, nullptr);
  composeTextFrame(empty, "title", TextFrameBackground::DarkenedSnapshot, 0, 0, 0.5f, TextFrameFont::Normal, &frame);
  composeTextFrame(frame, "title", TextFrameBackground::Plain, 1, 1, 1.0f, TextFrameFont::Big, nullptr);
}

TEST(TextFrame, TextBeyondTheLimitIsDropped) {
  // The byte after the limit would start a visible line of its own.
  std::string text(MaxTextFrameBytes, ' ');
  text[0] = 'A';
  text += "\nB";
  MemoryBitmap frame(64, 64, 4);
  composeTextFrame(frame, text.c_str(), TextFrameBackground::Plain, 64, 64, 1.0f, TextFrameFont::Normal, nullptr);
  // One line: its width spans the whole limit, so only blanks land inside.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(at(frame, x, y), 0u) << x << ", " << y;
  }
}

TEST(TextFrame, TheLimitNeverCutsACharacterInTwo) {
  // The limit falls between the two bytes of the last e acute; what comes
  // before it takes no cell (combining marks), so a box for a cut
  // character would be the only thing drawn.
  const struct {
    std::string text;
    bool drawsSomething;
  } cases[] = {
      {[] {
         std::string text;
         for (int i = 0; i < (MaxTextFrameBytes - 1) / 2; ++i) text += "\xCC\x81";
         return text + "\xC3\xA9";
       }(),
       false},
      // One byte earlier the e acute fits whole and is drawn.
      {[] {
         std::string text;
         for (int i = 0; i < (MaxTextFrameBytes - 3) / 2; ++i) text += "\xCC\x81";
         return text + "\xC3\xA9";
       }(),
       true},
  };
  for (const auto& c : cases) {
    MemoryBitmap frame(64, 64, 4);
    composeTextFrame(frame, c.text.c_str(), TextFrameBackground::Plain, 64, 64, 1.0f, TextFrameFont::Normal, nullptr);
    bool any = false;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) any = any || at(frame, x, y) != 0u;
    }
    EXPECT_EQ(any, c.drawsSomething) << c.text.size() << " bytes";
  }
}

}  // namespace
}  // namespace vistrel
