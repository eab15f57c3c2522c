// The built-in bitmap font and the text operations that use it.
#pragma once

#include <cstdint>

#include "raster/pixel_bitmap.h"

namespace vistrel {

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 8;
// A wide character (East Asian Wide or Fullwidth: kana, kanji, hangul,
// emoji) takes two cells.
constexpr int WideGlyphWidth = 2 * GlyphWidth;
constexpr int TabAdvance = 5 * GlyphWidth;
// The program's own glyphs exist for codes 1 to LastGlyphCode.
constexpr int LastGlyphCode = 127;
// What a byte that starts no valid UTF-8 sequence decodes to.
constexpr char32_t ReplacementCharacter = 0xFFFD;

// Eight rows per glyph, top row first; bit 7 is the leftmost pixel. Entry
// n - 1 holds code n: the shapes of the PC character set, code page 437.
extern const std::uint8_t FontGlyphs[LastGlyphCode][GlyphHeight];

// One character decoded from UTF-8: its code point and the bytes it took.
struct Utf8Character {
  char32_t codePoint;
  int length;
};

// Decodes the character that text starts with; text must not point at its
// terminating zero. An ill-formed sequence (a stray continuation byte, an
// overlong form, a surrogate, a code point above U+10FFFF, a sequence cut
// short) gives ReplacementCharacter for each of its maximal parts that could
// have begun a valid sequence, so length is always at least 1 and never
// reaches past the terminating zero.
Utf8Character decodeUtf8(const char* text);

// The picture of one character. rows hold GlyphHeight rows, top first, bit
// 15 the leftmost pixel; width is the advance in pixels: 0 for combining
// marks and format characters (drawn as nothing), GlyphWidth, or
// WideGlyphWidth. A character no font has is a box of its width, with
// missing set.
struct Glyph {
  int width;
  bool missing;
  std::uint16_t rows[GlyphHeight];
};

// Codes 1-127 give the program's own glyphs, unchanged; beyond them the
// glyphs generated at build time from Debian's console and Misaki fonts.
Glyph findGlyph(char32_t codePoint);

// Text is a zero-terminated UTF-8 string (null counts as empty). Each
// character takes the width of its glyph: line feed starts a new line 8
// pixels lower at the starting x, carriage return is ignored, tab advances 40
// pixels. Bytes 1-31 and 127 draw the code page 437 symbols of the program's
// own table.

// Width of the widest line and 8 x the number of the last line holding a
// character other than line feed or carriage return. Either output may be
// null.
void measureText(const char* text, int* outWidth, int* outHeight);

// Draws the glyph pixels of text with (x, y) the top-left of the first cell;
// there is no background. Glyphs that lie wholly outside dest are skipped.
void drawText(PixelBitmap* dest, int x, int y, const char* text, Pixel colour, float alpha, BlendMode mode);

// Draws one glyph, clipped to dest. Every set pixel gets the colour (all four
// bytes) through operation mode & OperationMask, 0-5, with weight alpha;
// UseSourceAlpha is not consulted.
void drawGlyph(PixelBitmap* dest, int x, int y, char32_t codePoint, Pixel colour, float alpha, BlendMode mode);

// drawGlyph for one byte of the program's own table: codes 0 and above 127
// draw nothing.
void drawChar(PixelBitmap* dest, int x, int y, char code, Pixel colour, float alpha, BlendMode mode);

}  // namespace vistrel
