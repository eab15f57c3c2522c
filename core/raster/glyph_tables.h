// The glyphs beyond ASCII and the widths of characters, as tables written at
// build time by make_unicode_glyphs.py. Codes are sorted, so that a lookup
// is a binary search; every glyph lies in the Basic Multilingual Plane, so
// its code takes 16 bits (the generator refuses a font that breaks this).
#pragma once

#include <cstdint>

#include "raster/font.h"

namespace vistrel {

// first to last, both included.
struct CodeRange {
  std::uint32_t first;
  std::uint32_t last;
};

// One cell: eight rows, bit 7 leftmost.
extern const int NarrowGlyphCount;
extern const std::uint16_t NarrowGlyphCodes[];
extern const std::uint8_t NarrowGlyphRows[][GlyphHeight];

// Two cells: eight rows of eight columns, bit 7 leftmost, drawn in the
// middle of the 16 (the kanji and kana are 8 x 8 designs).
extern const int WideGlyphCount;
extern const std::uint16_t WideGlyphCodes[];
extern const std::uint8_t WideGlyphRows[][GlyphHeight];

// Characters that take two cells, whether a font has them or not.
extern const int WideRangeCount;
extern const CodeRange WideRanges[];

// Combining marks and format characters, which take no cell.
extern const int ZeroWidthRangeCount;
extern const CodeRange ZeroWidthRanges[];

}  // namespace vistrel
