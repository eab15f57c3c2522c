// Frames to stored pixels and back, for each pixel format of the capture
// stream (stream_format.h describes both). The writer stores every row of a
// frame through storePixels and a reader widens them through expandPixels;
// nothing else in either depends on the format but the pixel's size.
#pragma once

#include <cstddef>

#include "capture_stream/stream_format.h"
#include "raster/pixel.h"

namespace vistrel {

// Stores count pixels at target, storedPixelBytes(format) bytes each.
void storePixels(PixelFormat format, const Pixel* source, int count, unsigned char* target);

// Widens count stored pixels into opaque Pixels: exact for 24 bits, the
// nearest colour (fromStoredPixel) for 16.
void expandPixels(PixelFormat format, const unsigned char* stored, int count, Pixel* target);

// For people: "16-bit (5-6-5)" or "24-bit (exact colours)".
const char* describePixelFormat(PixelFormat format);

}  // namespace vistrel
