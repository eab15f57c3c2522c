// Measuring and drawing text in the built-in 8 x 8 font. Only glyph pixels
// are written; callers that want a background fill it first.
#include "raster/font.h"

#include <algorithm>

#include "raster/blend_arithmetic.h"

namespace vistrel {

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';
constexpr char Tab = '\t';
constexpr char Space = ' ';

}  // namespace

void measureText(const char* text, int* outWidth, int* outHeight) {
  int width = 0;
  int height = 0;
  int bottom = GlyphHeight;
  int advance = 0;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (*p == LineFeed) {
      bottom += GlyphHeight;
      advance = 0;
    } else if (*p != CarriageReturn) {
      advance += *p == Tab ? TabAdvance : GlyphWidth;
      width = std::max(width, advance);
      height = std::max(height, bottom);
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
  // the pen moves on; cells are drawn only where both fit in int again.
  long long pen = x;
  long long line = y;
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case LineFeed:
        line += GlyphHeight;
        pen = x;
        break;
      case Space:
        pen += GlyphWidth;
        break;
      case CarriageReturn:
        break;
      case Tab:
        pen += TabAdvance;
        break;
      default:
        if (pen >= -GlyphWidth && pen < width && line >= -GlyphHeight && line < height) {
          drawChar(dest, static_cast<int>(pen), static_cast<int>(line), *p, colour, alpha, mode);
        }
        pen += GlyphWidth;
    }
  }
}

void drawChar(PixelBitmap* dest, int x, int y, char code, Pixel colour, float alpha, BlendMode mode) {
  const int signedCode = static_cast<signed char>(code);
  if (signedCode <= 0 || dest == nullptr || dest->getBits() == nullptr) return;
  int rows = GlyphHeight;
  int firstRow = 0;
  if (y < 0) {
    // Held at 8 so that -y cannot overflow; no rows remain then. The glyph
    // pointer is formed only once rows remain, so it stays in the table.
    firstRow = y < -GlyphHeight ? GlyphHeight : -y;
    rows += y;
    y = 0;
  }
  unsigned firstBit = 0x80;
  int columns = GlyphWidth;
  if (x < 0) {
    // A glyph at x <= -8 has no visible column; columns then fails below
    // before the shift could go out of range.
    columns += x;
    firstBit = columns > 0 ? 0x80u >> -x : 0;
    x = 0;
  }
  const int width = dest->getWidth();
  const int height = dest->getHeight();
  if (rows <= 0 || columns <= 0 || x >= width || y >= height) return;
  rows = std::min(rows, height - y);
  columns = std::min(columns, width - x);
  const std::uint8_t* glyph = FontGlyphs[signedCode - 1] + firstRow;

  const int ia = weightFromAlpha(alpha);
  if (ia == 0) return;
  const BlendMode operation = mode & OperationMask;
  if (operation == Copy && ia < 0) return;
  visitOperation(operation, [&](auto op) {
    Pixel* row = rowAddress(*dest, y) + x;
    const std::ptrdiff_t stride = rowStride(*dest);
    for (int r = 0; r < rows; ++r, row += stride) {
      const unsigned bits = glyph[r];
      unsigned bit = firstBit;
      for (int c = 0; c < columns; ++c, bit >>= 1) {
        if ((bits & bit) != 0) row[c] = blendWeighted<op.value>(row[c], colour, ia);
      }
    }
  });
}

}  // namespace vistrel
