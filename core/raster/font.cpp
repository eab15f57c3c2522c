// Measuring and drawing UTF-8 text in the built-in font. Only glyph pixels
// are written; callers that want a background fill it first. ASCII, which
// the elapsed-time box draws on every frame, takes the program's own table
// directly; other characters are found by binary search in the generated
// tables.
#include "raster/font.h"

#include <algorithm>

#include "raster/blend_arithmetic.h"
#include "raster/glyph_tables.h"

namespace vistrel {

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';
constexpr char Tab = '\t';

// Boxes for a character no font has: an outline leaving the glyphs' blank
// column and row, so that boxes side by side stay apart.
constexpr std::uint16_t NarrowBox[GlyphHeight] = {0xFE00, 0x8200, 0x8200, 0x8200, 0x8200, 0x8200, 0xFE00, 0x0000};
constexpr std::uint16_t WideBox[GlyphHeight] = {0xFFFE, 0x8002, 0x8002, 0x8002, 0x8002, 0x8002, 0xFFFE, 0x0000};

bool inRanges(const CodeRange* ranges, int count, char32_t codePoint) {
  const CodeRange* end = ranges + count;
  // The first range that ends at or after the code point.
  const CodeRange* range =
      std::lower_bound(ranges, end, codePoint, [](const CodeRange& r, char32_t c) { return r.last < c; });
  return range != end && range->first <= codePoint;
}

// Index of codePoint in the sorted codes, or -1.
int findCode(const std::uint16_t* codes, int count, char32_t codePoint) {
  if (codePoint > 0xFFFF) return -1;
  const std::uint16_t* found = std::lower_bound(codes, codes + count, static_cast<std::uint16_t>(codePoint));
  return found != codes + count && *found == codePoint ? static_cast<int>(found - codes) : -1;
}

// Eight columns of rows (bit 7 leftmost) placed shift columns from the left
// of a glyph width pixels wide.
Glyph glyphFromRows(const std::uint8_t* rows, int width, int shift) {
  Glyph glyph{width, false, {}};
  for (int r = 0; r < GlyphHeight; ++r) glyph.rows[r] = static_cast<std::uint16_t>(rows[r] << (8 - shift));
  return glyph;
}

Glyph narrowGlyph(const std::uint8_t* rows) { return glyphFromRows(rows, GlyphWidth, 0); }

Glyph boxGlyph(int width) {
  Glyph glyph{width, true, {}};
  const std::uint16_t* box = width == WideGlyphWidth ? WideBox : NarrowBox;
  std::copy(box, box + GlyphHeight, glyph.rows);
  return glyph;
}

// The pixels of rows (bit 15 leftmost, width columns) at (x, y), clipped.
void drawRows(PixelBitmap* dest, int x, int y, const std::uint16_t* rows, int width, Pixel colour, float alpha,
              BlendMode mode) {
  if (dest == nullptr || dest->getBits() == nullptr || width <= 0) return;
  int visibleRows = GlyphHeight;
  int firstRow = 0;
  if (y < 0) {
    // Held at the glyph height so that -y cannot overflow; no rows remain
    // then, and the row pointer is formed only once rows remain.
    firstRow = y < -GlyphHeight ? GlyphHeight : -y;
    visibleRows += y < -GlyphHeight ? -GlyphHeight : y;
    y = 0;
  }
  unsigned firstBit = 0x8000;
  int columns = width;
  if (x < 0) {
    // A glyph wholly left of the bitmap has no visible column; columns then
    // fails below before the shift could go out of range.
    columns = x < -width ? 0 : width + x;
    firstBit = columns > 0 ? 0x8000u >> -x : 0;
    x = 0;
  }
  const int destWidth = dest->getWidth();
  const int destHeight = dest->getHeight();
  if (visibleRows <= 0 || columns <= 0 || x >= destWidth || y >= destHeight) return;
  visibleRows = std::min(visibleRows, destHeight - y);
  columns = std::min(columns, destWidth - x);
  rows += firstRow;

  const int ia = weightFromAlpha(alpha);
  if (ia == 0) return;
  const BlendMode operation = mode & OperationMask;
  if (operation == Copy && ia < 0) return;
  visitOperation(operation, [&](auto op) {
    Pixel* row = rowAddress(*dest, y) + x;
    const std::ptrdiff_t stride = rowStride(*dest);
    for (int r = 0; r < visibleRows; ++r, row += stride) {
      const unsigned bits = rows[r];
      unsigned bit = firstBit;
      for (int c = 0; c < columns; ++c, bit >>= 1) {
        if ((bits & bit) != 0) row[c] = blendWeighted<op.value>(row[c], colour, ia);
      }
    }
  });
}

}  // namespace

Utf8Character decodeUtf8(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const unsigned lead = bytes[0];
  if (lead < 0x80) return {lead, 1};
  int length = 0;
  char32_t codePoint = 0;
  // The range the second byte must lie in shuts out overlong forms (E0, F0),
  // surrogates (ED) and code points above U+10FFFF (F4).
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A continuation byte, C0, C1 (only ever overlong) or F5-FF.
    return {ReplacementCharacter, 1};
  }
  for (int i = 1; i < length; ++i) {
    const unsigned byte = bytes[i];
    // The terminating zero is no continuation byte, so the loop stops there.
    if (byte < low || byte > high) return {ReplacementCharacter, i};
    codePoint = (codePoint << 6) | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {codePoint, length};
}

Glyph findGlyph(char32_t codePoint) {
  if (codePoint >= 1 && codePoint <= static_cast<char32_t>(LastGlyphCode)) {
    return narrowGlyph(FontGlyphs[codePoint - 1]);
  }
  if (inRanges(ZeroWidthRanges, ZeroWidthRangeCount, codePoint)) return Glyph{0, false, {}};
  const int narrow = findCode(NarrowGlyphCodes, NarrowGlyphCount, codePoint);
  if (narrow >= 0) return narrowGlyph(NarrowGlyphRows[narrow]);
  const int wide = findCode(WideGlyphCodes, WideGlyphCount, codePoint);
  if (wide >= 0) return glyphFromRows(WideGlyphRows[wide], WideGlyphWidth, (WideGlyphWidth - 8) / 2);
  return boxGlyph(inRanges(WideRanges, WideRangeCount, codePoint) ? WideGlyphWidth : GlyphWidth);
}

void measureText(const char* text, int* outWidth, int* outHeight) {
  int width = 0;
  int height = 0;
  int bottom = GlyphHeight;
  int advance = 0;
  for (const char* p = text; p != nullptr && *p != '\0';) {
    if (*p == LineFeed) {
      bottom += GlyphHeight;
      advance = 0;
      ++p;
    } else if (*p == CarriageReturn) {
      ++p;
    } else if (*p == Tab) {
      advance += TabAdvance;
      width = std::max(width, advance);
      height = std::max(height, bottom);
      ++p;
    } else {
      const Utf8Character character = decodeUtf8(p);
      advance += findGlyph(character.codePoint).width;
      width = std::max(width, advance);
      height = std::max(height, bottom);
      p += character.length;
    }
  }
  if (outWidth != nullptr) *outWidth = width;
  if (outHeight != nullptr) *outHeight = height;
}

void drawText(PixelBitmap* dest, int x, int y, const char* text, Pixel colour, float alpha, BlendMode mode) {
  if (dest == nullptr || text == nullptr) return;
  const int width = dest->getWidth();
  const int height = dest->getHeight();
  // In 64 bits: a start near the end of the int range must not overflow as
  // the pen moves on; glyphs are drawn only where both fit in int again.
  long long pen = x;
  long long line = y;
  for (const char* p = text; *p != '\0';) {
    switch (*p) {
      case LineFeed:
        line += GlyphHeight;
        pen = x;
        ++p;
        break;
      case CarriageReturn:
        ++p;
        break;
      case Tab:
        pen += TabAdvance;
        ++p;
        break;
      default: {
        const Utf8Character character = decodeUtf8(p);
        p += character.length;
        const Glyph glyph = findGlyph(character.codePoint);
        if (pen > -glyph.width && pen < width && line > -GlyphHeight && line < height) {
          drawRows(dest, static_cast<int>(pen), static_cast<int>(line), glyph.rows, glyph.width, colour, alpha, mode);
        }
        pen += glyph.width;
      }
    }
  }
}

void drawGlyph(PixelBitmap* dest, int x, int y, char32_t codePoint, Pixel colour, float alpha, BlendMode mode) {
  const Glyph glyph = findGlyph(codePoint);
  drawRows(dest, x, y, glyph.rows, glyph.width, colour, alpha, mode);
}

void drawChar(PixelBitmap* dest, int x, int y, char code, Pixel colour, float alpha, BlendMode mode) {
  const int signedCode = static_cast<signed char>(code);
  if (signedCode <= 0) return;
  drawGlyph(dest, x, y, static_cast<char32_t>(signedCode), colour, alpha, mode);
}

}  // namespace vistrel
