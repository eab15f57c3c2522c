// Renders what the recorder draws onto frames into one PNG for people to
// look at: the whole font table, a title frame with and without the big
// font, an inserted text frame, the elapsed-time box and the press rings,
// each also enlarged so single pixels can be judged.
// Usage: drawing_sheet OUTPUT.png
#include <cstdio>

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

}  // namespace
}  // namespace vistrel

int main(int argc, char** argv) {
  using namespace vistrel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: drawing_sheet OUTPUT.png\n");
    return 2;
  }
  MemoryBitmap sheet(3 * FrameWidth + 4 * Margin, 1000, 4);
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
