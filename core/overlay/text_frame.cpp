// composeTextFrame: draws the text lines into a bitmap of their own (the
// darkened snapshot, or a black one at half size for the big font) and
// scales that onto the frame with nearest-neighbour sampling, which doubles
// every glyph pixel for the big font.
#include "overlay/text_frame.h"

#include <string>
#include <vector>

#include "raster/blit.h"
#include "raster/fill.h"
#include "raster/font.h"
#include "raster/memory_bitmap.h"
#include "raster/scaled_blit.h"

namespace vistrel {

namespace {

constexpr int RowAlignment = 4;
constexpr Pixel TextColour = 0xFFFFFFFF;
constexpr Pixel DarkeningColour = 0xFF000000;
// Each line stands at the top of a slot this many text heights tall.
constexpr int SlotHeights = 4;

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// How many bytes of text are taken: all up to the limit, less a character
// that the limit would cut in two (which would draw as a box).
int takenLength(const char* text) {
  int length = 0;
  while (length < MaxTextFrameBytes && text[length] != '\0') ++length;
  if (length < MaxTextFrameBytes || !isContinuationByte(text[length])) return length;
  // The lead byte of the cut character lies at most three bytes back.
  int lead = length;
  for (int back = 0; back < 3 && lead > 0; ++back) {
    --lead;
    if (!isContinuationByte(text[lead])) return lead;
  }
  return length;
}

// The text cut at every line feed; a carriage return stays at the end of
// its line (the font ignores it).
std::vector<std::string> splitLines(const char* text) {
  std::vector<std::string> lines(1);
  const int length = takenLength(text);
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

// Lines are centred within width x height, the size the text bitmap was
// made for.
void drawCentredLines(PixelBitmap& bitmap, int width, int height, const std::vector<std::string>& lines) {
  const int count = static_cast<int>(lines.size());
  for (int i = 0; i < count; ++i) {
    int lineWidth = 0;
    int lineHeight = 0;
    measureText(lines[i].c_str(), &lineWidth, &lineHeight);
    const int x = (width - lineWidth) / 2;
    const int y = (height - SlotHeights * count * lineHeight) / 2 + SlotHeights * i * lineHeight;
    drawText(&bitmap, x, y, lines[i].c_str(), TextColour, 1.0f, Copy);
  }
}

}  // namespace

void composeTextFrame(PixelBitmap& frame, const char* text, TextFrameBackground background, int width, int height,
                      float alpha, TextFrameFont font, const PixelBitmap* snapshot) {
  const bool plain = background == TextFrameBackground::Plain;
  if (plain) clearBitmap(&frame, 0);
  if (text == nullptr) return;

  const bool halfSize = plain && font == TextFrameFont::Big;
  const int textWidth = halfSize ? width / 2 : width;
  const int textHeight = halfSize ? height / 2 : height;
  MemoryBitmap textBitmap(textWidth, textHeight, RowAlignment);
  if (plain) {
    clearBitmap(&textBitmap, 0);
  } else {
    // Without a snapshot the background is black rather than whatever the
    // fresh block held.
    if (snapshot == nullptr) clearBitmap(&textBitmap, 0);
    copyBitmap(&textBitmap, snapshot);
    fillRect(&textBitmap, 0, 0, width, height, DarkeningColour, alpha, UseSourceAlpha);
  }
  drawCentredLines(textBitmap, textWidth, textHeight, splitLines(text));
  scaledBlit(&frame, &textBitmap, 0, 0, width, height, 0.0f, 0.0f, static_cast<float>(textWidth),
             static_cast<float>(textHeight), 1.0f, Copy);
}

}  // namespace vistrel
