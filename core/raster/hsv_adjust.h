// The HsvAdjust operation: shifts a pixel's hue, saturation and value by
// amounts read from the source pixel's red, green and blue bytes.
#pragma once

#include "raster/pixel.h"

namespace vistrel {

// Converts d to hue (a circle of 384 steps, six sectors of 64), saturation
// and value, adjusts them with weight w (256ths) and converts back:
//   hue        += w * (sourceRed * 1.5 - 192) / 256, wrapped onto the circle;
//   saturation += w * (sourceGreen - 128) / 128, clamped to 0..255;
//   value      += w * (sourceBlue - 128) / 128, clamped to 0..255.
// A source of (128, 128, 128) leaves d as the conversion's rounding gives
// it; greys stay grey. Answers the colour channels only (alpha byte 0); the
// caller decides the alpha byte.
Pixel hsvAdjustColour(Pixel d, int sourceRed, int sourceGreen, int sourceBlue, int w);

}  // namespace vistrel
