// What the portal's frames become: the area the user placed, in the
// monitor's logical coordinates, found in a buffer of the monitor's
// physical pixels (a scaled monitor gives more pixels than its logical
// size), checked against what the buffer really holds; the cursor the
// compositor sent beside the picture, drawn over it; and the hand-over of
// the latest picture from the stream's thread to the recording's tick.
// No D-Bus or PipeWire header here: tested without either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "raster/memory_bitmap.h"
#include "recording/screen_rect.h"
#include "wayland/platform/shm_picture.h"

namespace vistrel {

// Where a logical area lies in a picture of the whole monitor: the
// monitor's logical size and the picture's pixel size give the scale.
// Empty when either size is not positive, or the area leaves the monitor.
ScreenRect physicalArea(const ScreenRect& logicalArea, int logicalWidth, int logicalHeight, int pictureWidth,
                        int pictureHeight);

// A buffer of maxSize bytes holding a picture from offset, stride bytes a
// row (0: packed rows), width x height pixels of 4 bytes: the view of it,
// or a view with null bytes when the declared sizes do not fit the buffer
// or would overflow.
ShmView bufferView(const std::uint8_t* data, std::size_t maxSize, std::uint32_t offset, std::int32_t stride,
                   std::uint32_t width, std::uint32_t height, ShmLayout layout);

// The part of view inside box (which must lie in it), as a view.
ShmView subView(const ShmView& view, const ScreenRect& box);

// The cursor's picture as the compositor sent it, in Vistrel's pixels with
// its alpha in the top byte.
struct CastCursor {
  int width = 0;
  int height = 0;
  int hotspotX = 0;
  int hotspotY = 0;
  std::vector<Pixel> pixels;  // width * height, top row first
};

// The largest cursor side kept; a larger bitmap is dropped.
constexpr int MaxCastCursorSide = 256;

// Reads a cursor bitmap (width x height pixels of 4 bytes in layout, the
// fourth byte alpha, stride bytes a row, the bytes available counted from
// bitmap) into *cursor; false, and *cursor untouched, when it does not fit
// or is larger than MaxCastCursorSide.
bool readCursorBitmap(const std::uint8_t* bitmap, std::size_t available, std::uint32_t width, std::uint32_t height,
                      std::int32_t stride, ShmLayout layout, CastCursor* cursor);

// Draws cursor over picture with its hotspot at (x, y) in the picture's
// pixels, blending by the cursor's alpha (straight, not premultiplied);
// the parts off the picture are left out.
void drawCursor(const CastCursor& cursor, int x, int y, PixelBitmap& picture);

// The latest picture of the area, handed from the thread that receives
// the stream to the thread that records. The writer fills the picture
// writable() gives and publishes it; the reader takes the newest published
// one. Neither waits on the other for more than the exchange of two
// pointers.
class LatestPicture {
 public:
  LatestPicture(int width, int height);

  // False when there was not the memory for the pictures.
  bool usable() const;

  // The writer's picture, to fill before publish(); only the writer
  // thread touches it.
  MemoryBitmap& writable() { return *spare; }
  // stamp travels with the picture (the compositor's time of its frame).
  void publish(std::int64_t stamp);

  // Copies the newest published picture into frame (its size or smaller);
  // false while none has been published. *fresh tells whether it was
  // published since the last call, *stamp the stamp it came with.
  bool copyNewest(PixelBitmap& frame, bool* fresh, std::int64_t* stamp);

 private:
  std::unique_ptr<MemoryBitmap> spare;  // the writer's
  std::unique_ptr<MemoryBitmap> ready;  // the last published, not yet taken
  std::unique_ptr<MemoryBitmap> shown;  // the reader's
  std::int64_t readyStamp = 0;
  std::int64_t shownStamp = 0;
  bool readyFresh = false;
  bool anyShown = false;
  std::mutex exchange;
};

}  // namespace vistrel
