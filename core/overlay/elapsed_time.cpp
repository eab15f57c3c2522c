// drawElapsedTime: formats the recorded time, measures it with the built-in
// font and draws it on a black box sized to the text.
#include "overlay/elapsed_time.h"

#include <cstdio>

#include "raster/fill.h"
#include "raster/font.h"

namespace vistrel {

namespace {

constexpr int BoxPadding = 4;
constexpr Pixel BoxColour = 0xFF000000;
constexpr Pixel TextColour = 0xFFFFFFFF;

}  // namespace

void drawElapsedTime(PixelBitmap* frame, int seconds, DiffRect* box, int right, int bottom) {
  const int shown = seconds < 1 ? 0 : seconds;
  // Minutes are not limited; the largest int still fits with room to spare.
  char label[24];
  std::snprintf(label, sizeof label, "%d:%02d", shown / 60, shown % 60);

  int textWidth = 0;
  int textHeight = 0;
  measureText(label, &textWidth, &textHeight);
  const int boxWidth = textWidth + 2 * BoxPadding;
  const int boxHeight = textHeight + 2 * BoxPadding;
  const int left = right - boxWidth;
  const int top = bottom - boxHeight;

  if (frame != nullptr) {
    fillRect(frame, left, top, boxWidth, boxHeight, BoxColour, 1.0f, Copy);
    drawText(frame, left + BoxPadding, top + BoxPadding, label, TextColour, 1.0f, Copy);
  }
  if (box != nullptr) *box = {left, top, boxWidth, boxHeight};
}

}  // namespace vistrel
