// A literal rendering of the animated GIF writer's rules, for tests: every
// index comes from its own quantiser lookup and every rule is applied to
// every pixel in order.
#include "tests/core/gif/plain_gif_writer.h"

#include <algorithm>
#include <memory>

#include "raster/blit.h"
#include "raster/memory_bitmap.h"
#include "raster/sub_bitmap.h"

extern "C" {
#include <gif_lib.h>
}

namespace vistrel::testing {
namespace {

// Builds a complete animated GIF in memory, with giflib's encoder sending its output through
// appendBytes into the result vector. Each write gets its own quantiser, control block, local
// colour table and indices. With transparency on, a screen bitmap carries the source pixels from
// one write to the next; it decides which pixels feed the palette and which ones
// plainTransparentIndices may leave undrawn. Mask limits those comparisons to the top five bits of
// a channel, so 7 and 0 count as equal.
constexpr Pixel Mask = 0xF8F8F8;

int appendBytes(GifFileType* encoder, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(encoder->UserData);
  out->insert(out->end(), bytes, bytes + length);
  // giflib takes any count other than length as a failed write.
  return length;
}

}  // namespace

std::vector<std::uint8_t> plainTransparentIndices(const PixelBitmap& frame, const PixelBitmap* earlier, int left,
                                                  int top, OctreeQuantiser& quantiser, const Pixel* palette,
                                                  int transparentIndex) {
  std::vector<std::uint8_t> indices;
  int useCount[256] = {};
  // An exact candidate wins until the transparent count exceeds its own. Starting from -8,
  // transparent needs nine uses to beat a candidate still at 0.
  useCount[transparentIndex] = -8;
  Pixel lastColour = 0;
  int lastIndex = transparentIndex;
  for (int y = 0; y < frame.getHeight(); ++y) {
    for (int x = 0; x < frame.getWidth(); ++x) {
      const Pixel masked = rowAddress(frame, y)[x] & Mask;
      int index;
      // Continues a run with the same index, even over unchanged pixels. A transparent index is
      // never carried on this way, since it is right only where the pixel matches the screen;
      // starting from it also sends the first pixel to the tests below.
      if (lastIndex != transparentIndex && masked == lastColour) {
        index = lastIndex;
      } else if (earlier != nullptr && masked == (rowAddress(*earlier, top + y)[left + x] & Mask)) {
        const int candidate = quantiser.paletteIndexOf(masked);
        // A merged palette entry can be off from the pixel's colour, and then transparent keeps
        // what is already on the screen.
        index = (palette[candidate] & Mask) == masked && useCount[transparentIndex] <= useCount[candidate]
                    ? candidate
                    : transparentIndex;
      } else {
        index = quantiser.paletteIndexOf(masked);
      }
      ++useCount[index];
      lastIndex = index;
      lastColour = masked;
      indices.push_back(static_cast<std::uint8_t>(index));
    }
  }
  return indices;
}

std::vector<std::uint8_t> plainGifBytes(int width, int height, int transparency, int repeatCount,
                                        const std::vector<PlainWrite>& writes) {
  std::vector<std::uint8_t> bytes;
  int error = 0;
  GifFileType* encoder = EGifOpen(&bytes, appendBytes, &error);
  if (encoder == nullptr) return bytes;
  EGifSetGifVersion(encoder, true);
  EGifPutScreenDesc(encoder, width, height, 8, 0, nullptr);
  if (repeatCount != 1) {
    // The extension stores repeats after the first play: 5 becomes 4 and 65536 becomes 65535.
    // Counts outside 2 to 65536 become 0, which means forever; a count of 1 writes no extension.
    const int value = repeatCount >= 2 && repeatCount <= 65536 ? repeatCount - 1 : 0;
    const GifByteType repeat[3] = {1, static_cast<GifByteType>(value & 0xFF), static_cast<GifByteType>(value >> 8)};
    EGifPutExtensionLeader(encoder, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(encoder, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(encoder, 3, repeat);
    EGifPutExtensionTrailer(encoder);
  }
  // What was written at every position so far; absent until the first
  // frame with transparency.
  std::unique_ptr<MemoryBitmap> screen;
  for (const PlainWrite& write : writes) {
    const int w = std::min(write.frame->getWidth(), width - write.x);
    const int h = std::min(write.frame->getHeight(), height - write.y);
    if (w < 1 || h < 1) continue;
    const SubBitmap clipped(write.frame, 0, 0, w, h);
    // With transparency one of the 256 indices has to stay free for the transparent one.
    OctreeQuantiser quantiser(transparency != 0 ? 255 : 256);
    if (transparency != 0 && screen) {
      const SubBitmap before(screen.get(), write.x, write.y, w, h);
      // Reads just the area shared with before, while addBitmap below also counts pixels beyond
      // the clipped edge.
      quantiser.addChangedPixels(*write.frame, before, Mask);
    } else {
      quantiser.addBitmap(*write.frame);
    }
    Pixel palette[256] = {};
    int colours = quantiser.getPalette(palette);
    // Counting the transparent entry before rounding up to a power of two keeps the last index
    // free of real colours: 5 colours count as 6, need 3 bits, and leave index 7 transparent.
    if (transparency != 0) ++colours;
    int bits = 1;
    while ((1 << bits) < colours) ++bits;
    const int transparentIndex = (1 << bits) - 1;

    // Hundredths of a second, at least 1: 5 ms gives 1 and 125 ms gives 12. The upper limit fits
    // the two bytes written below.
    const int delay = std::clamp(write.delayMs / 10, 1, 60000);
    const GifByteType control[4] = {static_cast<GifByteType>(transparency != 0 ? 1 : 0),
                                    static_cast<GifByteType>(delay & 0xFF), static_cast<GifByteType>(delay >> 8),
                                    static_cast<GifByteType>(transparency != 0 ? transparentIndex : 0)};
    EGifPutExtension(encoder, GRAPHICS_EXT_FUNC_CODE, 4, control);
    GifColorType table[256] = {};
    for (int i = 0; i + (transparency != 0 ? 1 : 0) < colours; ++i) {
      table[i] =
          GifColorType{static_cast<GifByteType>(redOf(palette[i])), static_cast<GifByteType>(greenOf(palette[i])),
                       static_cast<GifByteType>(blueOf(palette[i]))};
    }
    ColorMapObject* map = GifMakeMapObject(1 << bits, table);
    EGifPutImageDesc(encoder, write.x, write.y, w, h, false, map);
    // The encoder made its own copy of the map, so this one is freed here.
    GifFreeMapObject(map);

    std::vector<std::uint8_t> indices;
    if (transparency != 0) {
      indices = plainTransparentIndices(clipped, screen.get(), write.x, write.y, quantiser, palette, transparentIndex);
    } else {
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          indices.push_back(static_cast<std::uint8_t>(quantiser.paletteIndexOf(rowAddress(clipped, y)[x])));
        }
      }
    }
    for (int y = 0; y < h; ++y) EGifPutLine(encoder, indices.data() + static_cast<std::size_t>(y) * w, w);

    if (transparency != 0) {
      if (!screen) {
        screen = std::make_unique<MemoryBitmap>(width, height, 4);
        clearBitmap(screen.get(), 0);
      }
      // Must come after the indices are chosen, or every pixel would match itself and count as
      // unchanged.
      blit(screen.get(), &clipped, write.x, write.y, 0, 0, w, h, 1.0f, Copy);
    }
  }
  // Closing writes the trailer, so bytes is complete only after this call.
  EGifCloseFile(encoder, &error);
  return bytes;
}

}  // namespace vistrel::testing
