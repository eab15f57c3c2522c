// Renders what the recorder draws onto frames into one PNG for people to
// look at: the whole font table, a title frame with and without the big
// font, an inserted text frame, the elapsed-time box and the press rings,
// text in each script beyond ASCII with title frames of it, and tables of
// the glyphs beyond ASCII, each also enlarged so single pixels can be
// judged.
// Usage: drawing_sheet OUTPUT.png
#include <cstdio>
#include <memory>

#include "overlay/elapsed_time.h"
#include "overlay/press_rings.h"
#include "overlay/text_frame.h"
#include "raster/blit.h"
#include "raster/fill.h"
#include "raster/font.h"
#include "raster/memory_bitmap.h"
#include "raster/scaled_blit.h"
#include "tools/png/png_file.h"

namespace vistrel {
namespace {

constexpr Pixel Grey = 0xFF808080;
constexpr Pixel White = 0xFFFFFFFF;
constexpr Pixel Black = 0xFF000000;
constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;
constexpr int Margin = 16;

// Copies part of picture onto the sheet enlarged by a whole factor.
void enlarge(MemoryBitmap& sheet, const PixelBitmap& picture, int x, int y, int sx, int sy, int w, int h, int factor) {
  scaledBlit(&sheet, &picture, x, y, w * factor, h * factor, static_cast<float>(sx), static_cast<float>(sy),
             static_cast<float>(w), static_cast<float>(h), 1.0f, Copy);
}

// Codes 0-127 (0 has no glyph) on a 16 x 8 grid of cells two pixels apart,
// white on black, the code in hex readable from row and column.
constexpr int Cell = GlyphWidth + 2;
constexpr int TableWidth = 16 * Cell + 2;
constexpr int TableHeight = 8 * Cell + 2;

void drawFontTable(MemoryBitmap& table) {
  clearBitmap(&table, 0xFF303030);
  for (int code = 0; code < 128; ++code) {
    const int x = 2 + (code % 16) * Cell;
    const int y = 2 + (code / 16) * Cell;
    fillRect(&table, x, y, GlyphWidth, GlyphHeight, Black, 1.0f, Copy);
    drawChar(&table, x, y, static_cast<char>(code), White, 1.0f, Copy);
  }
}

void label(MemoryBitmap& sheet, int x, int y, const char* text) { drawText(&sheet, x, y, text, White, 1.0f, Copy); }

// Code points first to last, perRow to a row, in cells two pixels apart
// (wide cells for wide glyphs).
std::unique_ptr<MemoryBitmap> codeTable(char32_t first, char32_t last, int perRow, int cellWidth) {
  const int count = static_cast<int>(last - first) + 1;
  const int rows = (count + perRow - 1) / perRow;
  auto table = std::make_unique<MemoryBitmap>(perRow * (cellWidth + 2) + 2, rows * Cell + 2, 4);
  clearBitmap(table.get(), 0xFF303030);
  for (int i = 0; i < count; ++i) {
    const int x = 2 + (i % perRow) * (cellWidth + 2);
    const int y = 2 + (i / perRow) * Cell;
    fillRect(table.get(), x, y, cellWidth, GlyphHeight, Black, 1.0f, Copy);
    drawGlyph(table.get(), x, y, first + static_cast<char32_t>(i), White, 1.0f, Copy);
  }
  return table;
}

// Lines of text in each script, each at most 40 cells.
const char* const ScriptSamples[] = {
    "Latin: caf\xC3\xA9 na\xC3\xAFve \xC3\x86r\xC3\xB8sk\xC3\xB8"
    "bing \xC5\x81\xC3\xB3"
    "d\xC5\xBA "
    "\xC5\x92uvre",
    "\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C \xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC "
    "\xC5\xA0\xC5\xBE\xC4\x8D \xC4\xB0\xC4\xB1\xC4\x9F \xC3\x9F \xE2\x82\xAC \xC2\xA9",
    "Greek: \xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
    "\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5 \xCE\xA9\xCE\xA3\xCE\x94",
    "Cyrillic: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD1\x81\xD1\x8A\xD1\x91"
    "\xD0\xBC\xD0\xBA\xD0\xB0! \xD0\x81\xD0\xB6 \xD0\xA9\xD0\xB8 \xD0\x87\xD2\x91",
    "Japanese: \xE7\x94\xBB\xE9\x9D\xA2\xE9\x8C\xB2\xE7\x94\xBB \xE3\x81\xB2\xE3\x82\x89"
    "\xE3\x81\x8C\xE3\x81\xAA \xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A",
    "Chinese: \xE5\xBD\x95\xE5\xB1\x8F \xE4\xB8\xAD\xE6\x96\x87 \xE5\xB1\x8F\xE5\xB9\x95",
    "Boxes: \xF0\x9F\x8E\xAC \xED\x95\x9C \xD7\x90 \xEE\x80\x80 \x80 \xE5\xBD e\xCC\x81",
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x81\xD1\x8A\xD1\x91\xD0\xBC\xD0\xBA"
    "\xD0\xB0 \xE5\xBD\x95\xE5\xB1\x8F \xF0\x9F\x8E\xAC caf\xC3\xA9",
};

}  // namespace
}  // namespace vistrel

int main(int argc, char** argv) {
  using namespace vistrel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: drawing_sheet OUTPUT.png\n");
    return 2;
  }
  MemoryBitmap sheet(3 * FrameWidth + 4 * Margin, 4000, 4);
  clearBitmap(&sheet, Grey);

  // The font: actual size and four times enlarged.
  int y = Margin;
  label(sheet, Margin, y, "Font table, codes 0-127 (rows of 16), actual size and x4:");
  y += 12;
  MemoryBitmap table(TableWidth, TableHeight, 4);
  drawFontTable(table);
  blit(&sheet, &table, Margin, y, 0, 0, table.getWidth(), table.getHeight(), 1.0f, Copy);
  enlarge(sheet, table, 2 * Margin + table.getWidth(), y, 0, 0, table.getWidth(), table.getHeight(), 4);
  const int tableBottom = y + 4 * table.getHeight();
  y += table.getHeight() + Margin;
  // Sample lines, each short enough to stay left of the enlarged table.
  const char* samples[] = {"The quick brown fox", "jumps over the",     "lazy dog.",       "0123456789",
                           "!\"#$%&'()*+,-./",    ":;<=>?@[\\]^_`{|}~", "SPHINX OF BLACK", "QUARTZ, JUDGE MY VOW"};
  for (const char* sample : samples) {
    label(sheet, Margin, y, sample);
    y += 10;
  }
  y = tableBottom + Margin;

  // Title frames: normal and big font; an inserted frame over a picture.
  const char* title = "Vistrel\nA title frame\nthird line";
  MemoryBitmap frame(FrameWidth, FrameHeight, 4);
  label(sheet, Margin, y, "Title frame, big font, inserted frame (alpha 0.5):");
  y += 12;
  composeTextFrame(frame, title, TextFrameBackground::Plain, FrameWidth, FrameHeight, 1.0f, TextFrameFont::Normal,
                   nullptr);
  blit(&sheet, &frame, Margin, y, 0, 0, FrameWidth, FrameHeight, 1.0f, Copy);
  composeTextFrame(frame, title, TextFrameBackground::Plain, FrameWidth, FrameHeight, 1.0f, TextFrameFont::Big,
                   nullptr);
  blit(&sheet, &frame, 2 * Margin + FrameWidth, y, 0, 0, FrameWidth, FrameHeight, 1.0f, Copy);
  MemoryBitmap snapshot(FrameWidth, FrameHeight, 4);
  for (int row = 0; row < FrameHeight; ++row) {
    fillRect(&snapshot, 0, row, FrameWidth, 1, makePixel(row, 255 - row, 128), 1.0f, Copy);
  }
  composeTextFrame(frame, "Inserted text\nover the last frame", TextFrameBackground::DarkenedSnapshot, FrameWidth,
                   FrameHeight, 0.5f, TextFrameFont::Normal, &snapshot);
  blit(&sheet, &frame, 3 * Margin + 2 * FrameWidth, y, 0, 0, FrameWidth, FrameHeight, 1.0f, Copy);
  y += FrameHeight + Margin;

  // The elapsed-time box in a frame corner, and the press rings on grey
  // and on a two-tone background, all also enlarged.
  label(sheet, Margin, y, "Elapsed-time box (65 s, 6000 s) and press rings, actual size and x4:");
  y += 12;
  MemoryBitmap overlays(120, 60, 4);
  clearBitmap(&overlays, Grey);
  fillRect(&overlays, 60, 30, 60, 30, 0xFF2060C0, 1.0f, Copy);
  drawElapsedTime(&overlays, 65, nullptr, 60, 20);
  drawElapsedTime(&overlays, 6000, nullptr, 120, 20);
  drawPressRings(overlays, 20, 35);
  drawPressRings(overlays, 60, 35);
  drawPressRings(overlays, 110, 55);
  blit(&sheet, &overlays, Margin, y, 0, 0, overlays.getWidth(), overlays.getHeight(), 1.0f, Copy);
  enlarge(sheet, overlays, 2 * Margin + overlays.getWidth(), y, 0, 0, overlays.getWidth(), overlays.getHeight(), 4);
  y += 4 * overlays.getHeight() + Margin;

  // Text beyond ASCII: a line per script at actual size and three times
  // enlarged, then title frames of the recorder's own example.
  label(sheet, Margin, y, "Scripts beyond ASCII, actual size and x3:");
  y += 12;
  constexpr int SampleLines = static_cast<int>(sizeof ScriptSamples / sizeof ScriptSamples[0]);
  MemoryBitmap scripts(FrameWidth, SampleLines * 10, 4);
  clearBitmap(&scripts, Black);
  for (int i = 0; i < SampleLines; ++i) drawText(&scripts, 1, 1 + i * 10, ScriptSamples[i], White, 1.0f, Copy);
  blit(&sheet, &scripts, Margin, y, 0, 0, scripts.getWidth(), scripts.getHeight(), 1.0f, Copy);
  y += scripts.getHeight() + Margin / 2;
  enlarge(sheet, scripts, Margin, y, 0, 0, scripts.getWidth(), scripts.getHeight(), 3);
  y += 3 * scripts.getHeight() + Margin;

  label(sheet, Margin, y, "Title frames beyond ASCII, normal and big font:");
  y += 12;
  const char* wideTitle =
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x81\xD1\x8A\xD1\x91\xD0\xBC\xD0\xBA\xD0\xB0\n"
      "\xE5\xBD\x95\xE5\xB1\x8F \xF0\x9F\x8E\xAC caf\xC3\xA9\n"
      "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xE7\x94\xBB\xE9\x9D\xA2";
  composeTextFrame(frame, wideTitle, TextFrameBackground::Plain, FrameWidth, FrameHeight, 1.0f, TextFrameFont::Normal,
                   nullptr);
  blit(&sheet, &frame, Margin, y, 0, 0, FrameWidth, FrameHeight, 1.0f, Copy);
  composeTextFrame(frame, wideTitle, TextFrameBackground::Plain, FrameWidth, FrameHeight, 1.0f, TextFrameFont::Big,
                   nullptr);
  blit(&sheet, &frame, 2 * Margin + FrameWidth, y, 0, 0, FrameWidth, FrameHeight, 1.0f, Copy);
  composeTextFrame(frame, wideTitle, TextFrameBackground::DarkenedSnapshot, FrameWidth, FrameHeight, 0.5f,
                   TextFrameFont::Normal, &snapshot);
  blit(&sheet, &frame, 3 * Margin + 2 * FrameWidth, y, 0, 0, FrameWidth, FrameHeight, 1.0f, Copy);
  y += FrameHeight + Margin;

  // The generated glyphs, block by block, twice enlarged.
  const struct {
    const char* title;
    char32_t first, last;
    int perRow, cellWidth;
  } blocks[] = {
      {"U+00A0-U+024F Latin-1, Latin Extended-A and -B (x2):", 0x00A0, 0x024F, 48, GlyphWidth},
      {"U+0370-U+03FF Greek, U+0400-U+04FF Cyrillic (x2):", 0x0370, 0x04FF, 48, GlyphWidth},
      {"U+2000-U+22FF punctuation, currency, letterlike, arrows, maths (x2):", 0x2000, 0x22FF, 48, GlyphWidth},
      {"U+2500-U+25FF box drawing, blocks, shapes (x2):", 0x2500, 0x25FF, 48, GlyphWidth},
      {"U+3000-U+30FF CJK punctuation, hiragana, katakana (x2):", 0x3000, 0x30FF, 32, WideGlyphWidth},
      {"U+4E00-U+4FFF the first kanji (x2):", 0x4E00, 0x4FFF, 32, WideGlyphWidth},
  };
  for (const auto& block : blocks) {
    label(sheet, Margin, y, block.title);
    y += 12;
    const auto table = codeTable(block.first, block.last, block.perRow, block.cellWidth);
    enlarge(sheet, *table, Margin, y, 0, 0, table->getWidth(), table->getHeight(), 2);
    y += 2 * table->getHeight() + Margin;
  }

  MemoryBitmap trimmed(sheet.getWidth(), y, 4);
  blit(&trimmed, &sheet, 0, 0, 0, 0, sheet.getWidth(), y, 1.0f, Copy);
  // Frames carry whatever alpha the drawing left (text frames alpha 0); the
  // screen ignores it, so the picture shows every pixel opaque.
  for (int row = 0; row < trimmed.getHeight(); ++row) {
    Pixel* pixels = rowAddress(trimmed, row);
    for (int x = 0; x < trimmed.getWidth(); ++x) pixels[x] |= 0xFF000000;
  }
  if (!writePng(argv[1], trimmed)) {
    std::fprintf(stderr, "drawing_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
