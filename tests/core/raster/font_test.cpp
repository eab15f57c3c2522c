// The built-in font: the glyph table, measuring, and drawing with clipping,
// blending and flipped rows.
#include <climits>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "raster/font.h"
#include "raster/memory_bitmap.h"
#include "raster/sub_bitmap.h"
#include "tests/support/flipped_bitmap.h"
#include "tests/support/pixel_at.h"

namespace vistrel {
namespace {

constexpr Pixel Black = 0xFF000000;
constexpr Pixel White = 0xFFFFFFFF;
constexpr std::uint8_t LetterA[8] = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};

using testing::at;

// Every pixel of the w x h area at (x, y) is white where the glyph rows have
// a bit set (bit 7 leftmost, starting at glyph column firstColumn and row
// firstRow) and black elsewhere.
void expectGlyph(const PixelBitmap& bitmap, int x, int y, const std::uint8_t* rows, int firstColumn, int firstRow,
                 int w, int h) {
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const bool set = (rows[firstRow + r] & (0x80 >> (firstColumn + c))) != 0;
      EXPECT_EQ(at(bitmap, x + c, y + r), set ? White : Black) << "glyph pixel " << c << ", " << r;
    }
  }
}

bool isAll(const PixelBitmap& bitmap, Pixel colour) {
  for (int y = 0; y < bitmap.getHeight(); ++y) {
    for (int x = 0; x < bitmap.getWidth(); ++x) {
      if (at(bitmap, x, y) != colour) return false;
    }
  }
  return true;
}

TEST(FontTable, HoldsTheFixedRows) {
  const struct {
    int code;
    std::uint8_t rows[8];
  } cases[] = {
      {1, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},   {32, {0, 0, 0, 0, 0, 0, 0, 0}},
      {48, {0x38, 0x6C, 0xC6, 0xD6, 0xC6, 0x6C, 0x38, 0x00}},  {49, {0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x00}},
      {58, {0x00, 0x18, 0x18, 0x00, 0x00, 0x18, 0x18, 0x00}},  {65, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
      {95, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}},  {97, {0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x76, 0x00}},
      {103, {0x00, 0x00, 0x76, 0xCC, 0xCC, 0x7C, 0x0C, 0xF8}}, {106, {0x06, 0x00, 0x06, 0x06, 0x06, 0x66, 0x66, 0x3C}},
      {127, {0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::memcmp(FontGlyphs[c.code - 1], c.rows, 8), 0) << "code " << c.code;
  }
}

// A missing or duplicated glyph (a row pasted twice, a code left blank)
// shows as an empty or repeated entry.
TEST(FontTable, EveryCodeButSpaceHasItsOwnVisibleGlyph) {
  std::set<std::vector<std::uint8_t>> seen;
  for (int code = 1; code <= LastGlyphCode; ++code) {
    const std::vector<std::uint8_t> rows(FontGlyphs[code - 1], FontGlyphs[code - 1] + 8);
    if (code != ' ') {
      EXPECT_NE(rows, std::vector<std::uint8_t>(8, 0)) << "code " << code << " is blank";
    }
    EXPECT_TRUE(seen.insert(rows).second) << "code " << code << " repeats an earlier glyph";
  }
}

TEST(MeasureText, KnownSizes) {
  const struct {
    const char* text;
    int width, height;
  } cases[] = {
      {"0:05", 32, 8}, {"a\tb", 56, 8},  {"x\r\ny", 8, 16},    {"", 0, 0},          {"\n\n\r", 0, 0},
      {"ab\n", 16, 8}, {"\nab", 16, 16}, {"abc\nd\n", 24, 16}, {"\xC3\xA9", 16, 8}, {"\r\r", 0, 0},
  };
  for (const auto& c : cases) {
    int width = -1, height = -1;
    measureText(c.text, &width, &height);
    EXPECT_EQ(width, c.width) << '"' << c.text << '"';
    EXPECT_EQ(height, c.height) << '"' << c.text << '"';
  }
}

TEST(MeasureText, EitherOutputMayBeAbsent) {
  int width = -1, height = -1;
  measureText("abc", &width, nullptr);
  measureText("a\nb", nullptr, &height);
  measureText("abc", nullptr, nullptr);
  EXPECT_EQ(width, 24);
  EXPECT_EQ(height, 16);
  measureText(nullptr, &width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST(DrawText, LetterASetsExactlyItsRows) {
  MemoryBitmap bitmap(10, 10, 4);
  clearBitmap(&bitmap, Black);
  drawText(&bitmap, 0, 0, "A", White, 1.0f, Copy);
  expectGlyph(bitmap, 0, 0, LetterA, 0, 0, 8, 8);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(at(bitmap, 8, i), Black);
    EXPECT_EQ(at(bitmap, i, 8), Black);
  }
}

TEST(DrawText, ControlBytesMoveThePen) {
  const struct {
    const char* text;
    int x, y;  // where the A lands
  } cases[] = {
      {"\tA", 40, 0},
      {" A", 8, 0},
      {"\rA", 0, 0},
      {"\nA", 0, 8},
      {"xy\n A", 8, 8},
      {"\xC3\xA9"
       "A",
       16, 0},
  };
  for (const auto& c : cases) {
    MemoryBitmap bitmap(64, 24, 4);
    clearBitmap(&bitmap, Black);
    // The other glyphs of each text lie in cells of their own.
    drawText(&bitmap, 0, 0, c.text, White, 1.0f, Copy);
    SCOPED_TRACE(c.text);
    expectGlyph(bitmap, c.x, c.y, LetterA, 0, 0, 8, 8);
  }
}

TEST(DrawText, ClipsAtEveryEdgeWithoutTouchingOutside) {
  // The 10 x 10 window sits inside a white parent, so a write outside the
  // window shows as a changed parent pixel.
  const struct {
    int x, y;
    int firstColumn, firstRow, visibleX, visibleY, width, height;
  } cases[] = {
      {-3, 0, 3, 0, 0, 0, 5, 8},  // three left columns cut
      {0, -2, 0, 2, 0, 0, 8, 6},  // two top rows cut
      {7, 0, 0, 0, 7, 0, 3, 8},   // cut at the right
      {0, 5, 0, 0, 0, 5, 8, 5},   // cut at the bottom
      {-7, -7, 7, 7, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    MemoryBitmap parent(30, 30, 4);
    clearBitmap(&parent, White);
    SubBitmap window(&parent, 10, 10, 10, 10);
    clearBitmap(&window, Black);
    drawText(&window, c.x, c.y, "A", White, 1.0f, Copy);
    SCOPED_TRACE(::testing::Message() << "A at " << c.x << ", " << c.y);
    expectGlyph(window, c.visibleX, c.visibleY, LetterA, c.firstColumn, c.firstRow, c.width, c.height);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        if (x < 10 || y < 10 || x >= 20 || y >= 20) {
          ASSERT_EQ(at(parent, x, y), White) << x << ", " << y;
        }
      }
    }
  }
}

TEST(DrawText, CellsWhollyOutsideAreSkipped) {
  for (auto [x, y] : {std::pair{-9, 0}, {-8, 0}, {0, 10}, {0, -8}, {10, 0}, {-100, -100}}) {
    MemoryBitmap bitmap(10, 10, 4);
    clearBitmap(&bitmap, Black);
    drawText(&bitmap, x, y, "A", White, 1.0f, Copy);
    EXPECT_TRUE(isAll(bitmap, Black)) << x << ", " << y;
  }
  // The second cell of a string starting at x = -9 is partly visible.
  MemoryBitmap bitmap(10, 10, 4);
  clearBitmap(&bitmap, Black);
  drawText(&bitmap, -9, 0, "AA", White, 1.0f, Copy);
  expectGlyph(bitmap, 0, 0, LetterA, 1, 0, 7, 8);
  // Starts at the ends of the int range: the pen and the line move on past
  // them without overflowing int.
  for (auto [x, y] : {std::pair{INT_MAX - 4, 0}, {0, INT_MAX - 4}, {INT_MIN, INT_MIN}, {INT_MIN, 0}, {0, INT_MIN}}) {
    MemoryBitmap far(10, 10, 4);
    clearBitmap(&far, Black);
    drawText(&far, x, y, "AA\tA\nA\nA", White, 1.0f, Copy);
    drawChar(&far, x, y, 'A', White, 1.0f, Copy);
    EXPECT_TRUE(isAll(far, Black)) << x << ", " << y;
  }
}

TEST(DrawText, ReadsTheRightWayUpOnAFlippedBitmap) {
  testing::FlippedBitmap flipped(12, 9);
  clearBitmap(&flipped, Black);
  drawText(&flipped, 1, 1, "A", White, 1.0f, Copy);
  expectGlyph(flipped, 1, 1, LetterA, 0, 0, 8, 8);
  // Row 1 as seen is stored second from the bottom.
  EXPECT_EQ(flipped.getBits()[7 * 12 + 3], White);
}

TEST(DrawChar, BlendsSetPixelsOnly) {
  // Copy at half weight: 0xC0 + trunc((0x40 - 0xC0) * 128 / 256) = 0x80.
  MemoryBitmap bitmap(8, 8, 4);
  clearBitmap(&bitmap, 0x40404040);
  drawChar(&bitmap, 0, 0, 'A', 0xC0C0C0C0, 0.5f, Copy);
  EXPECT_EQ(at(bitmap, 2, 0), 0x80808080u);
  EXPECT_EQ(at(bitmap, 0, 0), 0x40404040u);
  // Add at full weight, the colour's alpha byte included.
  clearBitmap(&bitmap, 0x10203040);
  drawChar(&bitmap, 0, 0, 'A', 0x01010101, 1.0f, Add | UseSourceAlpha);
  EXPECT_EQ(at(bitmap, 2, 0), 0x11213141u);
  EXPECT_EQ(at(bitmap, 1, 0), 0x10203040u);
}

TEST(DrawChar, DrawsNothingForNoGlyphOrNoWeight) {
  const struct {
    char code;
    float alpha;
    BlendMode mode;
  } cases[] = {
      {'\0', 1.0f, Copy}, {'\x80', 1.0f, Copy}, {'\xFF', 1.0f, Copy},     {'A', 0.0f, Copy},
      {'A', -0.5f, Copy}, {'A', 1.0f, 6},       {'A', 1.0f, ChannelCopy}, {'A', 0.001f, Add},
  };
  for (const auto& c : cases) {
    MemoryBitmap bitmap(8, 8, 4);
    clearBitmap(&bitmap, Black);
    drawChar(&bitmap, 0, 0, c.code, White, c.alpha, c.mode);
    EXPECT_TRUE(isAll(bitmap, Black)) << int(static_cast<unsigned char>(c.code)) << " alpha " << c.alpha;
  }
  drawChar(nullptr, 0, 0, 'A', White, 1.0f, Copy);
  MemoryBitmap empty(0, 0, 4);
  drawText(&empty, 0, 0, "A", White, 1.0f, Copy);
  drawText(nullptr, 0, 0, "A", White, 1.0f, Copy);
}

}  // namespace
}  // namespace vistrel
