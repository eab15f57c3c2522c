// The built-in 8 x 8 bitmap font and the text operations that use it.
#pragma once

#include <cstdint>

#include "raster/pixel_bitmap.h"

namespace vistrel {

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 8;
constexpr int TabAdvance = 5 * GlyphWidth;
// Glyphs exist for codes 1 to LastGlyphCode.
constexpr int LastGlyphCode = 127;

// Eight rows per glyph, top row first; bit 7 is the leftmost pixel. Entry
// n - 1 holds code n.
extern const std::uint8_t FontGlyphs[LastGlyphCode][GlyphHeight];

// Text is a zero-terminated byte string (null counts as empty). Every byte is
// one 8-pixel cell: line feed starts a new line 8 pixels lower at the starting
// x, carriage return is ignored, tab advances 40 pixels, and bytes from 0x80
// up (each byte of a UTF-8 sequence) occupy a cell but draw nothing.

// Width of the widest line and 8 x the number of the last line holding a byte
// other than line feed or carriage return. Either output may be null.
void measureText(const char* text, int* outWidth, int* outHeight);

// Draws the glyph pixels of text with (x, y) the top-left of the first cell;
// there is no background. Cells that lie wholly outside dest are skipped.
void drawText(PixelBitmap* dest, int x, int y, const char* text, Pixel colour, float alpha, BlendMode mode);

// Draws one glyph, clipped to dest. Every set pixel gets the colour (all four
// bytes) through operation mode & OperationMask, 0-5, with weight alpha;
// UseSourceAlpha is not consulted. Codes 0 and above 127 draw nothing.
void drawChar(PixelBitmap* dest, int x, int y, char code, Pixel colour, float alpha, BlendMode mode);

}  // namespace vistrel
