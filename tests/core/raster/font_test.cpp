// The built-in font: the glyph table, UTF-8 decoding, glyph widths and
// boxes, measuring, and drawing with clipping, blending and flipped rows.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>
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
      {"0:05", 32, 8},
      {"a\tb", 56, 8},
      {"x\r\ny", 8, 16},
      {"", 0, 0},
      {"\n\n\r", 0, 0},
      {"ab\n", 16, 8},
      {"\nab", 16, 16},
      {"abc\nd\n", 24, 16},
      {"\r\r", 0, 0},
      // A character takes its glyph's width, whatever its bytes: e acute,
      // two kanji, the emoji (a wide box), e with a combining acute (the
      // mark takes no cell), a lone continuation byte (a box), a line of
      // only a zero-width joiner (no width, but a line), a tab after a
      // kanji.
      {"caf\xC3\xA9", 32, 8},
      {"\xE5\xBD\x95\xE5\xB1\x8F", 32, 8},
      {"\xF0\x9F\x8E\xAC", 16, 8},
      {"e\xCC\x81", 8, 8},
      {"\x80", 8, 8},
      {"\xE2\x80\x8D\n", 0, 8},
      {"x\n\xE5\xB1\x8F\tz", 64, 16},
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

TEST(DrawText, ControlBytesAndCharactersMoveThePen) {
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
       8, 0},
      {"\xE5\xB1\x8F"
       "A",
       16, 0},
      // Two bytes of a three-byte character, cut short: one box.
      {"\xE5\xB1"
       "A",
       8, 0},
      {"e\xCC\x81"
       "A",
       8, 0},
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

// Decodes text to its end, one (code point, length) pair per character.
std::vector<std::pair<char32_t, int>> decodeAll(const std::string& text) {
  std::vector<std::pair<char32_t, int>> characters;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character character = decodeUtf8(text.c_str() + i);
    characters.emplace_back(character.codePoint, character.length);
    i += static_cast<std::size_t>(character.length);
  }
  return characters;
}

// The shortest UTF-8 form of a code point.
std::string encodeUtf8(char32_t c) {
  std::string bytes;
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | c >> 6);
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | c >> 12);
    bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | c >> 18);
    bytes += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
  return bytes;
}

constexpr char32_t Bad = ReplacementCharacter;

TEST(Utf8Decoding, WellFormedAndIllFormedSequences) {
  using Decoded = std::vector<std::pair<char32_t, int>>;
  const struct {
    const char* text;
    Decoded expected;
  } cases[] = {
      {"A", {{'A', 1}}},
      {"\xC3\xA9", {{0xE9, 2}}},
      {"\xE5\xBD\x95", {{0x5F55, 3}}},
      {"\xF0\x9F\x8E\xAC", {{0x1F3AC, 4}}},
      {"\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
      {"\xEF\xBF\xBD", {{0xFFFD, 3}}},
      // Overlong forms: every byte is a part that could begin nothing valid.
      {"\xC0\xAF", {{Bad, 1}, {Bad, 1}}},
      {"\xC1\xBF", {{Bad, 1}, {Bad, 1}}},
      {"\xE0\x80\xAF", {{Bad, 1}, {Bad, 1}, {Bad, 1}}},
      {"\xF0\x8F\xBF\xBF", {{Bad, 1}, {Bad, 1}, {Bad, 1}, {Bad, 1}}},
      // Surrogates, halves of a pair or a whole pair encoded separately.
      {"\xED\xA0\x80", {{Bad, 1}, {Bad, 1}, {Bad, 1}}},
      {"\xED\xB0\x80", {{Bad, 1}, {Bad, 1}, {Bad, 1}}},
      {"\xED\x9F\xBF", {{0xD7FF, 3}}},
      // Above U+10FFFF.
      {"\xF4\x90\x80\x80", {{Bad, 1}, {Bad, 1}, {Bad, 1}, {Bad, 1}}},
      {"\xF5\x80", {{Bad, 1}, {Bad, 1}}},
      {"\xFF", {{Bad, 1}}},
      // Stray continuation bytes.
      {"\x80\xBF", {{Bad, 1}, {Bad, 1}}},
      // Cut short: the begun part is one replacement, the next byte starts
      // afresh.
      {"\xE5\xBD", {{Bad, 2}}},
      {"\xF0\x9F\x8E"
       "A",
       {{Bad, 3}, {'A', 1}}},
      {"\xC3"
       "\xE5\xBD\x95",
       {{Bad, 1}, {0x5F55, 3}}},
  };
  for (const auto& c : cases) {
    // Each text in a buffer of its own size, so that a read past the
    // terminating zero shows under the address sanitizer.
    const std::string text(c.text);
    auto exact = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(exact.get(), text.c_str(), text.size() + 1);
    EXPECT_EQ(decodeAll(exact.get()), c.expected) << ::testing::PrintToString(text);
  }
}

TEST(Utf8Decoding, EveryScalarValueRoundTripsAndNoOtherFormIsAccepted) {
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string bytes = encodeUtf8(c);
    const Utf8Character decoded = decodeUtf8(bytes.c_str());
    ASSERT_EQ(decoded.codePoint, c);
    ASSERT_EQ(decoded.length, static_cast<int>(bytes.size())) << std::hex << c;
  }
  // Every two- and three-byte sequence that the decoder takes whole is the
  // shortest form of what it gives.
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned second = 1; second <= 0xFF; ++second) {
      for (unsigned third : {0x00u, 0x41u, 0x80u, 0xBFu, 0xC0u}) {
        const char text[4] = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third), 0};
        const Utf8Character decoded = decodeUtf8(text);
        ASSERT_GE(decoded.length, 1);
        ASSERT_LE(decoded.length, static_cast<int>(std::strlen(text)));
        if (decoded.codePoint != Bad) {
          ASSERT_EQ(encodeUtf8(decoded.codePoint), std::string(text, static_cast<std::size_t>(decoded.length)))
              << std::hex << lead << " " << second << " " << third;
        }
      }
    }
  }
}

bool isBlank(const Glyph& glyph) {
  for (std::uint16_t row : glyph.rows) {
    if (row != 0) return false;
  }
  return true;
}

TEST(FindGlyph, WidthsAndWhatHasNoGlyph) {
  const struct {
    char32_t codePoint;
    int width;
    bool missing;
  } cases[] = {
      {'A', 8, false},
      {0xE9, 8, false},
      {0x0451, 8, false},
      {0x041F, 8, false},
      {0x03A9, 8, false},
      {0x03AD, 8, false},
      {0x0161, 8, false},
      {0x20AC, 8, false},
      {0x5C4F, 16, false},
      {0x3042, 16, false},
      {0x30AB, 16, false},
      {0xFF21, 16, false},
      {0x65E5, 16, false},
      // Wide characters no font has: a box of two cells.
      {0x1F3AC, 16, true},
      {0xD55C, 16, true},
      // Combining marks and format characters (ZWJ, variation selector 16,
      // byte order mark) take no cell.
      {0x0301, 0, false},
      {0x200D, 0, false},
      {0xFE0F, 0, false},
      {0xFEFF, 0, false},
      // Narrow characters no font has; C1 controls; what stands for bytes
      // that are no UTF-8; right-to-left letters, which would need
      // reordering.
      {0xE000, 8, true},
      {0x0085, 8, true},
      {Bad, 8, true},
      {0x05D0, 8, true},
      {0x0378, 8, true},
  };
  for (const auto& c : cases) {
    const Glyph glyph = findGlyph(c.codePoint);
    EXPECT_EQ(glyph.width, c.width) << std::hex << c.codePoint;
    EXPECT_EQ(glyph.missing, c.missing) << std::hex << c.codePoint;
    if (c.width > 0) {
      EXPECT_FALSE(isBlank(glyph)) << std::hex << c.codePoint;
    }
  }
  // Spaces are blank, the wide ideographic one too.
  for (char32_t space : {char32_t{' '}, char32_t{0x00A0}, char32_t{0x3000}}) {
    const Glyph glyph = findGlyph(space);
    EXPECT_TRUE(isBlank(glyph)) << std::hex << space;
    EXPECT_FALSE(glyph.missing) << std::hex << space;
    EXPECT_EQ(glyph.width, space == 0x3000 ? WideGlyphWidth : GlyphWidth) << std::hex << space;
  }
}

TEST(FindGlyph, KeepsTheProgramsOwnGlyphsForItsCodes) {
  for (int code = 1; code <= LastGlyphCode; ++code) {
    const Glyph glyph = findGlyph(static_cast<char32_t>(code));
    ASSERT_EQ(glyph.width, GlyphWidth);
    for (int r = 0; r < GlyphHeight; ++r) ASSERT_EQ(glyph.rows[r], FontGlyphs[code - 1][r] << 8) << code;
  }
}

// Each letter of an alphabet has its own shape, none of them the box or a
// box-drawing piece (shapes that a console font can hold in the wrong
// places), and a narrow glyph leaves the rightmost column of its 16 bits
// clear.
TEST(FindGlyph, EachAlphabetsLettersAreDistinctShapes) {
  std::set<std::vector<std::uint16_t>> boxDrawing;
  // Up to the diagonals, the last of which is an X.
  for (char32_t c = 0x2500; c <= 0x2570; ++c) {
    const Glyph glyph = findGlyph(c);
    if (!glyph.missing) boxDrawing.insert(std::vector<std::uint16_t>(glyph.rows, glyph.rows + GlyphHeight));
  }
  const struct {
    const char* name;
    char32_t first, last;
    std::vector<char32_t> skipped;
  } alphabets[] = {
      {"Greek capitals", 0x0391, 0x03A9, {0x03A2}},
      {"Greek small letters", 0x03B1, 0x03C9, {}},
      {"Cyrillic capitals", 0x0410, 0x042F, {}},
      {"Cyrillic small letters", 0x0430, 0x044F, {}},
      {"Latin-1 capitals", 0x00C0, 0x00DE, {0x00D7}},
      {"Latin-1 small letters", 0x00DF, 0x00FF, {0x00F7}},
      {"Hiragana", 0x3041, 0x3093, {}},
  };
  for (const auto& alphabet : alphabets) {
    std::set<std::vector<std::uint16_t>> seen;
    for (char32_t c = alphabet.first; c <= alphabet.last; ++c) {
      if (std::find(alphabet.skipped.begin(), alphabet.skipped.end(), c) != alphabet.skipped.end()) continue;
      const Glyph glyph = findGlyph(c);
      const std::vector<std::uint16_t> rows(glyph.rows, glyph.rows + GlyphHeight);
      EXPECT_FALSE(glyph.missing) << alphabet.name << " " << std::hex << c;
      EXPECT_TRUE(seen.insert(rows).second) << alphabet.name << ": " << std::hex << c << " repeats a letter";
      EXPECT_EQ(boxDrawing.count(rows), 0u) << alphabet.name << ": " << std::hex << c << " is a box-drawing shape";
      if (glyph.width == GlyphWidth) {
        for (std::uint16_t row : glyph.rows) {
          EXPECT_EQ(row & 0xFF, 0) << std::hex << c;
        }
      }
    }
  }
}

// Every glyph pixel set at (x, y) on a black bitmap compared with the
// glyph's rows: white exactly where a bit is set, within the bitmap.
void expectDrawnGlyph(const PixelBitmap& bitmap, int x, int y, const Glyph& glyph) {
  for (int r = 0; r < GlyphHeight; ++r) {
    for (int c = 0; c < glyph.width; ++c) {
      if (x + c < 0 || y + r < 0 || x + c >= bitmap.getWidth() || y + r >= bitmap.getHeight()) continue;
      const bool set = (glyph.rows[r] & (0x8000 >> c)) != 0;
      EXPECT_EQ(at(bitmap, x + c, y + r), set ? White : Black) << "glyph pixel " << c << ", " << r;
    }
  }
}

TEST(DrawText, WideGlyphsAndBoxesClipAtTheEdges) {
  const char32_t screen = 0x5C4F;  // a kanji of two cells
  const struct {
    const char* text;
    int x, y;
    char32_t codePoint;
  } cases[] = {
      {"\xE5\xB1\x8F", -12, 0, screen},     {"\xE5\xB1\x8F", 2, -5, screen}, {"\xE5\xB1\x8F", 6, 3, screen},
      {"\xF0\x9F\x8E\xAC", -3, 4, 0x1F3AC}, {"\xEE\x80\x80", 17, 0, 0xE000},
  };
  for (const auto& c : cases) {
    MemoryBitmap parent(40, 40, 4);
    clearBitmap(&parent, White);
    SubBitmap window(&parent, 10, 10, 20, 10);
    clearBitmap(&window, Black);
    drawText(&window, c.x, c.y, c.text, White, 1.0f, Copy);
    SCOPED_TRACE(::testing::Message() << c.text << " at " << c.x << ", " << c.y);
    expectDrawnGlyph(window, c.x, c.y, findGlyph(c.codePoint));
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (x < 10 || y < 10 || x >= 30 || y >= 20) {
          ASSERT_EQ(at(parent, x, y), White) << x << ", " << y;
        }
      }
    }
  }
  // A wide glyph wholly left of the bitmap draws nothing.
  MemoryBitmap bitmap(8, 8, 4);
  clearBitmap(&bitmap, Black);
  drawText(&bitmap, -16, 0, "\xE5\xB1\x8F", White, 1.0f, Copy);
  EXPECT_TRUE(isAll(bitmap, Black));
}

TEST(DrawText, MixedScriptsLineUpCellByCell) {
  // "Привет 录屏 🎬 café": each character drawn where the widths before it
  // put it, so the whole line equals its characters drawn one by one.
  const char* text =
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE5\xBD\x95\xE5\xB1\x8F \xF0\x9F\x8E\xAC "
      "caf\xC3\xA9";
  MemoryBitmap line(200, 8, 4);
  clearBitmap(&line, Black);
  drawText(&line, 0, 0, text, White, 1.0f, Copy);
  MemoryBitmap expected(200, 8, 4);
  clearBitmap(&expected, Black);
  int pen = 0;
  for (const char* p = text; *p != '\0';) {
    const Utf8Character character = decodeUtf8(p);
    drawGlyph(&expected, pen, 0, character.codePoint, White, 1.0f, Copy);
    pen += findGlyph(character.codePoint).width;
    p += character.length;
  }
  EXPECT_EQ(pen, 6 * 8 + 8 + 2 * 16 + 8 + 16 + 8 + 4 * 8);
  int width = 0;
  measureText(text, &width, nullptr);
  EXPECT_EQ(width, pen);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 200; ++x) ASSERT_EQ(at(line, x, y), at(expected, x, y)) << x << ", " << y;
  }
  // Nothing of it is lost: every non-space cell has pixels set.
  for (int cell = 0; cell < pen / 8; ++cell) {
    const bool space = cell == 6 || cell == 11 || cell == 14;
    bool any = false;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) any = any || at(line, cell * 8 + x, y) == White;
    }
    EXPECT_EQ(any, !space) << "cell " << cell;
  }
}

}  // namespace
}  // namespace vistrel
