// convertImageRows: what the server's image becomes in the frame, for the
// usual 24-bit layout (whose pad byte must not leak into alpha) and for
// layouts that take the general path.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "x11/platform/screen_grab.h"

// After the project's headers: Xlib's macros clash with the core's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vistrel {
namespace {

// An image over bytes, as the server would fill it; XInitImage gives it
// XGetPixel's functions without a display.
XImage imageOver(std::vector<char>& bytes, int width, int height, int bitsPerPixel, int depth, int byteOrder,
                 unsigned long red, unsigned long green, unsigned long blue, int bytesPerLine) {
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = bytes.data();
  image.byte_order = byteOrder;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = byteOrder;
  image.bitmap_pad = 32;
  image.depth = depth;
  image.bytes_per_line = bytesPerLine;
  image.bits_per_pixel = bitsPerPixel;
  image.red_mask = red;
  image.green_mask = green;
  image.blue_mask = blue;
  EXPECT_NE(XInitImage(&image), 0);
  return image;
}

TEST(ImageConversion, TheUsualLayoutKeepsTheColoursAndClearsThePadByte) {
  // Two rows of two pixels, rows padded to 12 bytes; the pad bytes hold
  // what a server may leave there.
  std::vector<char> bytes = {'\x10', '\x20', '\x30', '\x7F', '\x01', '\x02', '\x03', '\xFF', 'x', 'x', 'x', 'x',
                             '\xAA', '\xBB', '\xCC', '\x00', '\xFE', '\xFD', '\xFC', '\x55', 'y', 'y', 'y', 'y'};
  const XImage image = imageOver(bytes, 2, 2, 32, 24, LSBFirst, 0xFF0000, 0xFF00, 0xFF, 12);
  std::vector<Pixel> frame(3 * 2, 0x12345678);
  convertImageRows(image, 2, 2, frame.data(), 3);
  EXPECT_EQ(frame, (std::vector<Pixel>{0x00302010, 0x00030201, 0x12345678, 0x00CCBBAA, 0x00FCFDFE, 0x12345678}));
}

TEST(ImageConversion, OtherLayoutsGoThroughTheirChannelMasks) {
  // A 16-bit 5-6-5 server: white, pure red, pure green, pure blue, and a
  // middle grey (16, 32, 16 of 31, 63, 31).
  const std::uint16_t words[] = {0xFFFF, 0xF800, 0x07E0, 0x001F, (16 << 11) | (32 << 5) | 16};
  // The row is padded to 32 bits.
  std::vector<char> bytes(12);
  std::memcpy(bytes.data(), words, sizeof words);
  const XImage image = imageOver(bytes, 5, 1, 16, 16, LSBFirst, 0xF800, 0x07E0, 0x001F, 12);
  std::vector<Pixel> frame(5);
  convertImageRows(image, 5, 1, frame.data(), 5);
  EXPECT_EQ(frame, (std::vector<Pixel>{0x00FFFFFF, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00848284}));
}

TEST(ImageConversion, ABigEndianServerIsReadByItsByteOrder) {
  // 32 bits a pixel, most significant byte first: pad, red, green, blue.
  std::vector<char> bytes = {'\x7F', '\x30', '\x20', '\x10'};
  const XImage image = imageOver(bytes, 1, 1, 32, 24, MSBFirst, 0xFF0000, 0xFF00, 0xFF, 4);
  Pixel pixel = 0;
  convertImageRows(image, 1, 1, &pixel, 1);
  EXPECT_EQ(pixel, 0x00302010u);
}

}  // namespace
}  // namespace vistrel
