// One captured frame into the GIF output, with the elapsed-time box: the
// box's seconds are committed to the GIF only together with a change that
// reaches the box, or on their own as a small pending frame, so that an
// otherwise still screen costs one tiny frame per second.
#pragma once

#include "gif/gif_output.h"
#include "raster/pixel_bitmap.h"

namespace vistrel {

// Hands frame (the composed capture; the box is drawn into it when showTime
// is set), which came elapsedMs after the previous one, to output. seconds
// are the whole seconds recorded including this frame; shownSeconds are
// those last committed to the GIF (-1: no box on what it shows) and are
// updated here. An unchanged frame only lengthens the pending frame's delay.
void addCapturedGifFrame(GifOutput& output, PixelBitmap& frame, int elapsedMs, bool showTime, int seconds,
                         int& shownSeconds);

// True when output has a previous picture without pixels: memory for it
// could not be had, so changes can no longer be found or written.
bool gifOutputLacksMemory(const GifOutput& output);

}  // namespace vistrel
