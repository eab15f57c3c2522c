// PNG output through libpng's simplified write interface.
#include "tools/png/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vistrel {

bool writePng(const std::string& path, const PixelBitmap& bitmap) {
  if (!hasPixels(&bitmap)) return false;
  const int width = bitmap.getWidth();
  const int height = bitmap.getHeight();
  // The bitmap's rows are BGRA words; libpng's BGRA format takes them as they
  // are once they are packed top row first.
  std::vector<Pixel> packed(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&packed[static_cast<std::size_t>(y) * width], rowAddress(bitmap, y), sizeof(Pixel) * width);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, packed.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace vistrel
