// Pictures a compositor wrote into shared memory, as Vistrel's frames: the
// byte layouts of the wl_shm formats a screen copy offers, the damage boxes
// it reports, and the copy of a box (or of the whole picture, resampled)
// into a bitmap. No Wayland connection needed.
#pragma once

#include <cstdint>

#include "raster/pixel_bitmap.h"
#include "recording/screen_rect.h"

namespace vistrel {

// How a format's four bytes a pixel lie in memory.
enum class ShmLayout {
  BlueGreenRedPad,  // XRGB8888 and ARGB8888: Vistrel's own order
  RedGreenBluePad,  // XBGR8888 and ABGR8888
  Unsupported,
};
ShmLayout shmLayoutFor(std::uint32_t format);

// The largest side a shared picture may have; a compositor that offers more
// is refused (its sizes multiply into the bytes mapped).
constexpr int MaxShmSide = 16384;

// A picture in shared memory, top row first unless yInverted.
struct ShmView {
  const std::uint8_t* bytes = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from row to row, at least 4 * width
  ShmLayout layout = ShmLayout::Unsupported;
  bool yInverted = false;
};

// Whether width x height with stride bytes a row is a picture we map: sides
// in 1..MaxShmSide and a stride that holds a row and fits the bytes in 31
// bits. *bytes gets stride * height.
bool acceptableShmPicture(std::uint32_t width, std::uint32_t height, std::uint32_t stride, std::size_t* bytes);

// A damage box as the compositor sends it (unsigned, in the output's
// pixels), as a box of a picture whose top-left lies at (originX, originY)
// on the output, held to the picture's width x height; empty when nothing
// of it is on the picture.
ScreenRect clippedDamage(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, int originX,
                         int originY, int pictureWidth, int pictureHeight);

// The smallest box holding both (an empty one holds nothing).
ScreenRect unionOf(const ScreenRect& a, const ScreenRect& b);

// Copies box (in picture coordinates, clipped to the view and to picture)
// from view into picture, which has the view's size; alpha becomes 0.
void copyShmBox(const ShmView& view, const ScreenRect& box, PixelBitmap& picture);

// Fills all of picture from view, whatever their sizes (an output scaled by
// 2 gives twice the area's pixels): each pixel of picture takes the view's
// pixel at the same place relative to their sizes.
void copyShmResampled(const ShmView& view, PixelBitmap& picture);

}  // namespace vistrel
