// The area's scale into the monitor's pixels, every size a buffer declares
// checked in 64 bits before it is used, the cursor's straight-alpha blend,
// and the three pictures the stream's thread and the tick pass between
// them.
#include "wayland/portal/portal_frames.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

// These functions take a monitor picture from the compositor's raw buffer to the recorder's own
// pixels. physicalArea turns the placed area into buffer pixels, bufferView checks the declared
// sizes and subView narrows the checked view to a box. The cursor takes its own path:
// readCursorBitmap converts it through the same size check and drawCursor blends it in.
// LatestPicture then passes finished pictures between two threads by swapping owned bitmaps, with
// its lock held only for the swap.
ScreenRect physicalArea(const ScreenRect& logicalArea, int logicalWidth, int logicalHeight, int pictureWidth,
                        int pictureHeight) {
  if (logicalWidth <= 0 || logicalHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return ScreenRect{};
  // The limits are compared by subtracting left and top, since left + width could overflow an int
  // for a huge width.
  if (logicalArea.left < 0 || logicalArea.top < 0 || logicalArea.width <= 0 || logicalArea.height <= 0 ||
      logicalArea.width > logicalWidth - logicalArea.left || logicalArea.height > logicalHeight - logicalArea.top) {
    return ScreenRect{};
  }
  // Each edge scaled on its own, rounded down, so that neighbouring areas
  // share their pixels' border and the right edge of the monitor stays on it.
  auto scaled = [](int value, int logical, int physical) {
    return static_cast<int>(static_cast<long long>(value) * physical / logical);
  };
  const int left = scaled(logicalArea.left, logicalWidth, pictureWidth);
  const int top = scaled(logicalArea.top, logicalHeight, pictureHeight);
  // On a 1920 wide monitor with a 2880 pixel picture, left 101 and width 100 give edges 151 and
  // 301, so 150 pixels; the area starting at 201 begins at 301.
  const int right = scaled(logicalArea.left + logicalArea.width, logicalWidth, pictureWidth);
  const int bottom = scaled(logicalArea.top + logicalArea.height, logicalHeight, pictureHeight);
  // A picture smaller than the logical size can round a thin area away: left 0 and width 1 at half
  // scale give both edges as 0.
  if (right <= left || bottom <= top) return ScreenRect{};
  return ScreenRect{left, top, right - left, bottom - top};
}

ShmView bufferView(const std::uint8_t* data, std::size_t maxSize, std::uint32_t offset, std::int32_t stride,
                   std::uint32_t width, std::uint32_t height, ShmLayout layout) {
  ShmView view;
  const std::uint64_t rowBytes = 4ull * width;
  const std::uint64_t step = stride == 0 ? rowBytes : static_cast<std::uint64_t>(stride);
  // A negative stride has already become a huge step, so it needs its own test here; step <
  // rowBytes would let it through.
  if (data == nullptr || layout == ShmLayout::Unsupported || stride < 0 || width < 1 || height < 1 ||
      width > MaxShmSide || height > MaxShmSide || step < rowBytes) {
    return view;
  }
  // The last row needs only its pixels, not a whole stride.
  const std::uint64_t end = offset + step * (height - 1) + rowBytes;
  // 100 x 50 pixels at stride 512 from offset 0 end at 512 * 49 + 400 = 25488 bytes, not 25600.
  // The step must also fit the view's int stride.
  if (end > maxSize || step > 0x7FFFFFFFu) return view;
  view.bytes = data + offset;
  view.width = static_cast<int>(width);
  view.height = static_cast<int>(height);
  view.stride = static_cast<int>(step);
  view.layout = layout;
  return view;
}

ShmView subView(const ShmView& view, const ScreenRect& box) {
  // The stride and layout stay those of the whole picture; only the start and the size change. The
  // bytes are still the buffer's, so the part is valid no longer than view is.
  ShmView part = view;
  part.bytes =
      view.bytes + static_cast<std::ptrdiff_t>(box.top) * view.stride + 4 * static_cast<std::ptrdiff_t>(box.left);
  part.width = box.width;
  part.height = box.height;
  return part;
}

bool readCursorBitmap(const std::uint8_t* bitmap, std::size_t available, std::uint32_t width, std::uint32_t height,
                      std::int32_t stride, ShmLayout layout, CastCursor* cursor) {
  if (width > MaxCastCursorSide || height > MaxCastCursorSide) return false;
  const ShmView view = bufferView(bitmap, available, 0, stride, width, height, layout);
  if (view.bytes == nullptr) return false;
  // Filled aside and moved into *cursor at the end, so that a refused bitmap leaves the old cursor
  // whole.
  CastCursor read;
  read.width = view.width;
  read.height = view.height;
  read.pixels.resize(static_cast<std::size_t>(read.width) * read.height);
  for (int y = 0; y < read.height; ++y) {
    const std::uint8_t* row = view.bytes + static_cast<std::ptrdiff_t>(y) * view.stride;
    for (int x = 0; x < read.width; ++x) {
      const std::uint8_t* p = row + 4 * x;
      const Pixel red = layout == ShmLayout::BlueGreenRedPad ? p[2] : p[0];
      const Pixel blue = layout == ShmLayout::BlueGreenRedPad ? p[0] : p[2];
      read.pixels[static_cast<std::size_t>(y) * read.width + x] =
          blue | static_cast<Pixel>(p[1]) << 8 | red << 16 | static_cast<Pixel>(p[3]) << 24;
    }
  }
  // The bitmap carries no hotspot, so the one already in *cursor is kept across the replacement.
  read.hotspotX = cursor->hotspotX;
  read.hotspotY = cursor->hotspotY;
  *cursor = std::move(read);
  return true;
}

void drawCursor(const CastCursor& cursor, int x, int y, PixelBitmap& picture) {
  if (picture.getBits() == nullptr || cursor.pixels.empty()) return;
  // Worked out in 64 bits, since a far-off position minus the hotspot could overflow an int.
  const long long left = static_cast<long long>(x) - cursor.hotspotX;
  const long long top = static_cast<long long>(y) - cursor.hotspotY;
  for (int row = 0; row < cursor.height; ++row) {
    const long long py = top + row;
    if (py < 0 || py >= picture.getHeight()) continue;
    Pixel* target = rowAddress(picture, static_cast<int>(py));
    for (int column = 0; column < cursor.width; ++column) {
      const long long px = left + column;
      if (px < 0 || px >= picture.getWidth()) continue;
      const Pixel source = cursor.pixels[static_cast<std::size_t>(row) * cursor.width + column];
      const unsigned alpha = source >> 24;
      if (alpha == 0) continue;
      const Pixel below = target[px];
      Pixel mixed = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const unsigned over = (source >> shift) & 0xFF;
        const unsigned under = (below >> shift) & 0xFF;
        // Adding 127 rounds to the nearest value: 200 over 100 at alpha 128 is (25600 + 12700 +
        // 127) / 255 = 150. Alpha 255 gives exactly the cursor's value.
        mixed |= static_cast<Pixel>((over * alpha + under * (255 - alpha) + 127) / 255) << shift;
      }
      target[px] = mixed;
    }
  }
}

LatestPicture::LatestPicture(int width, int height)
    : spare(std::make_unique<MemoryBitmap>(width, height, 4)),
      ready(std::make_unique<MemoryBitmap>(width, height, 4)),
      shown(std::make_unique<MemoryBitmap>(width, height, 4)) {}

bool LatestPicture::usable() const {
  return spare->getBits() != nullptr && ready->getBits() != nullptr && shown->getBits() != nullptr;
}

void LatestPicture::publish(std::int64_t stamp) {
  std::lock_guard<std::mutex> lock(exchange);
  // The writer gets back an older picture, so it must fill all of it again. A picture published
  // but not yet taken is dropped here, which keeps the writer from waiting.
  std::swap(spare, ready);
  readyStamp = stamp;
  readyFresh = true;
}

bool LatestPicture::copyNewest(PixelBitmap& frame, bool* fresh, std::int64_t* stamp) {
  {
    std::lock_guard<std::mutex> lock(exchange);
    *fresh = readyFresh;
    // Without a fresh picture nothing is swapped, and the one in shown is copied again.
    if (readyFresh) {
      std::swap(ready, shown);
      shownStamp = readyStamp;
      readyFresh = false;
      anyShown = true;
    }
  }
  *stamp = shownStamp;
  // From here on no lock is needed: shown and its stamp belong to the reader, so only one thread
  // may call this.
  if (!anyShown || frame.getBits() == nullptr) return false;
  const int width = std::min(frame.getWidth(), shown->getWidth());
  const int height = std::min(frame.getHeight(), shown->getHeight());
  for (int y = 0; y < height; ++y) {
    std::memcpy(rowAddress(frame, y), rowAddress(*shown, y), 4 * static_cast<std::size_t>(width));
  }
  return true;
}

}  // namespace vistrel
