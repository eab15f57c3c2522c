// Row conversions between Pixels and stored pixels. The 24-bit colour
// transform keeps green and stores red and blue as their differences from
// it, all modulo 256, so that it is undone exactly.
#include "capture_stream/pixel_format.h"

#include <cstring>

namespace vistrel {

void storePixels(PixelFormat format, const Pixel* source, int count, unsigned char* target) {
  if (format == PixelFormat::Rgb16) {
    for (int x = 0; x < count; ++x) {
      const StoredPixel stored = toStoredPixel(source[x]);
      std::memcpy(target + 2 * static_cast<std::size_t>(x), &stored, sizeof stored);
    }
    return;
  }
  for (int x = 0; x < count; ++x, target += 3) {
    const Pixel pixel = source[x];
    const unsigned green = (pixel >> 8) & 0xFF;
    target[0] = static_cast<unsigned char>(green);
    target[1] = static_cast<unsigned char>(((pixel >> 16) - green) & 0xFF);
    target[2] = static_cast<unsigned char>((pixel - green) & 0xFF);
  }
}

void expandPixels(PixelFormat format, const unsigned char* stored, int count, Pixel* target) {
  if (format == PixelFormat::Rgb16) {
    for (int x = 0; x < count; ++x) {
      StoredPixel pixel;
      std::memcpy(&pixel, stored + 2 * static_cast<std::size_t>(x), sizeof pixel);
      target[x] = fromStoredPixel(pixel);
    }
    return;
  }
  for (int x = 0; x < count; ++x, stored += 3) {
    const unsigned green = stored[0];
    target[x] = makePixel(static_cast<int>((stored[1] + green) & 0xFF), static_cast<int>(green),
                          static_cast<int>((stored[2] + green) & 0xFF));
  }
}

const char* describePixelFormat(PixelFormat format) {
  return format == PixelFormat::Rgb24 ? "24-bit (exact colours)" : "16-bit (5-6-5)";
}

}  // namespace vistrel
