// Composing a frame of centred text lines: the title frame of a recording
// and the text frames inserted while it is paused.
#pragma once

#include "raster/pixel_bitmap.h"

namespace vistrel {

// Longest text taken; the rest is dropped.
constexpr int MaxTextFrameBytes = 4095;

enum class TextFrameBackground {
  // Black; the text may be drawn at double size.
  Plain,
  // The snapshot darkened with black of weight alpha.
  DarkenedSnapshot,
};

enum class TextFrameFont {
  Normal,
  // On a plain background the text is drawn at half the frame's size and
  // enlarged twice, so glyphs stand 16 pixels high in 64-pixel slots.
  Big,
};

// Fills frame (width x height, the recording's frame) with text in opaque
// white: lines cut at line feeds, each centred horizontally in a slot of 4
// text heights, the slots centred vertically. On a Plain background the
// frame is cleared to 0 first; a DarkenedSnapshot background copies
// snapshot (null: black) and lays black of weight alpha over it. A null
// text draws nothing at all beyond the clearing of a Plain background; an
// empty text still gives the background.
void composeTextFrame(PixelBitmap& frame, const char* text, TextFrameBackground background, int width, int height,
                      float alpha, TextFrameFont font, const PixelBitmap* snapshot);

}  // namespace vistrel
