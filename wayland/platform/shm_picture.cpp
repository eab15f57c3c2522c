// The shared picture's rows, read in its layout and order, into Vistrel's
// pixels with alpha 0 (the byte a compositor leaves undefined in XRGB8888).
#include "wayland/platform/shm_picture.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

// wl_shm's format codes.
constexpr std::uint32_t FormatArgb8888 = 0;
constexpr std::uint32_t FormatXrgb8888 = 1;
constexpr std::uint32_t FormatXbgr8888 = 0x34324258;  // 'X' 'B' '2' '4'
constexpr std::uint32_t FormatAbgr8888 = 0x34324241;  // 'A' 'B' '2' '4'

// Row y counts from the top of the picture as seen. In an inverted view of height 4, y 0 reads
// stored row 3. The caller keeps y within 0 to height - 1; nothing here checks it.
const std::uint8_t* viewRow(const ShmView& view, int y) {
  const int stored = view.yInverted ? view.height - 1 - y : y;
  return view.bytes + static_cast<std::ptrdiff_t>(stored) * view.stride;
}

// Built from single bytes into 0x00RRGGBB, with bytes[3] never read, so alpha stays 0. Bytes 10 20
// 30 FF (hex) give 0x00302010 as BlueGreenRedPad and 0x00102030 otherwise.
Pixel pixelAt(const std::uint8_t* bytes, ShmLayout layout) {
  if (layout == ShmLayout::BlueGreenRedPad) {
    return static_cast<Pixel>(bytes[0]) | static_cast<Pixel>(bytes[1]) << 8 | static_cast<Pixel>(bytes[2]) << 16;
  }
  return static_cast<Pixel>(bytes[2]) | static_cast<Pixel>(bytes[1]) << 8 | static_cast<Pixel>(bytes[0]) << 16;
}

}  // namespace

// The alpha and pad variants share a layout because the fourth byte is dropped on reading.
// Unsupported makes the grabber's onBuffer pass over an offer and wait for another.
ShmLayout shmLayoutFor(std::uint32_t format) {
  switch (format) {
    case FormatArgb8888:
    case FormatXrgb8888:
      return ShmLayout::BlueGreenRedPad;
    case FormatXbgr8888:
    case FormatAbgr8888:
      return ShmLayout::RedGreenBluePad;
    default:
      return ShmLayout::Unsupported;
  }
}

// Writes *bytes only when it returns true.
bool acceptableShmPicture(std::uint32_t width, std::uint32_t height, std::uint32_t stride, std::size_t* bytes) {
  if (width < 1 || height < 1 || width > MaxShmSide || height > MaxShmSide) return false;
  // Must follow the side limits: 4 * width is 32-bit, and a width of 0x40000000 would wrap to 0
  // and let any stride pass.
  if (stride < 4 * width) return false;
  const std::uint64_t total = static_cast<std::uint64_t>(stride) * height;
  // ShmBuffer hands the size to wl_shm_create_pool as a signed 32-bit number.
  if (total > 0x7FFFFFFFu) return false;
  *bytes = static_cast<std::size_t>(total);
  return true;
}

// Shifts the box by the area's origin, then cuts it to the picture. With originX 100 and
// pictureWidth 200, x 90 and width 30 give left 0 and right 20.
ScreenRect clippedDamage(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, int originX,
                         int originY, int pictureWidth, int pictureHeight) {
  // In 64 bits: x + width may pass 32.
  const long long left = std::max<long long>(static_cast<long long>(x) - originX, 0);
  const long long top = std::max<long long>(static_cast<long long>(y) - originY, 0);
  const long long right = std::min<long long>(static_cast<long long>(x) + width - originX, pictureWidth);
  const long long bottom = std::min<long long>(static_cast<long long>(y) + height - originY, pictureHeight);
  if (left >= right || top >= bottom) return ScreenRect{};
  return ScreenRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                    static_cast<int>(bottom - top)};
}

// The smallest box around both, so pixels between them are included: columns 0-10 and 50-60 become
// 0-60.
ScreenRect unionOf(const ScreenRect& a, const ScreenRect& b) {
  // An empty box is left out, or its corner at 0,0 would stretch the union to the top left.
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  const int left = std::min(a.left, b.left);
  const int top = std::min(a.top, b.top);
  const int right = std::max(a.left + a.width, b.left + b.width);
  const int bottom = std::max(a.top + a.height, b.top + b.height);
  return ScreenRect{left, top, right - left, bottom - top};
}

// Copies pixel for pixel at the same coordinates; what lies outside the box keeps the earlier
// picture.
void copyShmBox(const ShmView& view, const ScreenRect& box, PixelBitmap& picture) {
  if (view.bytes == nullptr || picture.getBits() == nullptr || view.layout == ShmLayout::Unsupported) return;
  const int width = std::min(view.width, picture.getWidth());
  const int height = std::min(view.height, picture.getHeight());
  const int left = std::max(box.left, 0);
  const int top = std::max(box.top, 0);
  // Added in 64 bits, since left + width may pass an int.
  const int right = std::min(static_cast<long long>(box.left) + box.width, static_cast<long long>(width));
  const int bottom = std::min(static_cast<long long>(box.top) + box.height, static_cast<long long>(height));
  if (left >= right || top >= bottom) return;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* source = viewRow(view, y) + 4 * static_cast<std::ptrdiff_t>(left);
    Pixel* dest = rowAddress(picture, y) + left;
    if (view.layout == ShmLayout::BlueGreenRedPad) {
      // The same order: a copy, then the pad byte cleared.
      std::memcpy(dest, source, 4 * static_cast<std::size_t>(right - left));
      for (int x = 0; x < right - left; ++x) dest[x] &= 0x00FFFFFFu;
    } else {
      for (int x = 0; x < right - left; ++x) dest[x] = pixelAt(source + 4 * x, view.layout);
    }
  }
}

// Takes the nearest source pixel at or before each position, for the whole picture, since damage
// boxes are in the buffer's pixels.
void copyShmResampled(const ShmView& view, PixelBitmap& picture) {
  if (view.bytes == nullptr || picture.getBits() == nullptr || view.layout == ShmLayout::Unsupported) return;
  const int width = picture.getWidth();
  const int height = picture.getHeight();
  for (int y = 0; y < height; ++y) {
    const int sourceY = static_cast<int>(static_cast<long long>(y) * view.height / height);
    const std::uint8_t* source = viewRow(view, sourceY);
    Pixel* dest = rowAddress(picture, y);
    for (int x = 0; x < width; ++x) {
      // Stays below view.width because x < width: from 300 to 200 columns, x 199 reads column 298.
      const int sourceX = static_cast<int>(static_cast<long long>(x) * view.width / width);
      dest[x] = pixelAt(source + 4 * static_cast<std::ptrdiff_t>(sourceX), view.layout);
    }
  }
}

}  // namespace vistrel
