// Writing a bitmap as a PNG file, for tools that show frames to people.
#pragma once

#include <string>

#include "raster/pixel_bitmap.h"

namespace vistrel {

// Writes the bitmap as an 8-bit RGBA PNG (rows as seen, top first). Answers
// false when the bitmap has no pixels or the file cannot be written; a file
// that failed half-way is removed.
bool writePng(const std::string& path, const PixelBitmap& bitmap);

}  // namespace vistrel
