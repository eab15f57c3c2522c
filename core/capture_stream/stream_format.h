// The capture stream (.vrl) file format, shared by its writer and its reader.
//
// A file is a plain sequence of group records, from the first byte to the
// last: no file header, no index, no trailer. An empty recording is a file of
// 0 bytes. All numbers are little-endian.
//
// Group header (GroupHeaderFixedBytes + 4 * frameCount bytes):
//   offset  0  magic             GroupMagic (bytes 29 7E 3D 5A)
//   offset  4  pixelBits         the PixelFormat: 16 or 24 (below)
//   offset  8  width             frame width in pixels
//   offset 12  height            frame height in pixels
//   offset 16  tileWidth         tile width in pixels
//   offset 20  tileHeight        tile height in pixels
//   offset 24  frameCount        n, frames in this group, 1..MaxFramesPerGroup
//   offset 28  compressedSize    payload length in bytes
//   offset 32  uncompressedSize  bytes the payload inflates to
//   offset 36  delays            n signed 32-bit delays, in frame order
// Every group of a file has the same pixel format, width, height and tile
// size; every group but the last holds the writer's framesPerGroup frames. A
// reader refuses a pixelBits it does not know rather than guess at its data.
//
// Payload: one zlib stream (deflate level 7, 15-bit window, memory level 8,
// default strategy) started afresh for every group and ended by a full flush,
// so it ends with 00 00 FF FF and has neither a final block nor an Adler-32
// trailer. An inflater yields exactly uncompressedSize bytes and then runs
// out of input.
//
// Uncompressed group data: one track per tile, in row-major tile order. Tile
// i covers x = tileWidth * (i % columns), y = tileHeight * (i / columns) and is
// min(tileWidth, width - x) by min(tileHeight, height - y) pixels. Tile data
// is its rows, top first, each row its stored pixels with nothing between
// rows. A track is the tile data of frame 0, then until frame n - 1 is
// covered: a run byte k (the next k frames repeat the frame before them) and,
// if frames remain, the tile data of the next frame. A run byte of 0 occurs
// only directly before tile data.
//
// Stored pixels, in the group's pixel format; alpha is always dropped.
//   16 bits (PixelFormat::Rgb16), one little-endian word from a 32-bit Pixel
//   by truncation: bits 0-4 red (top 5 bits), bits 5-10 green (top 6),
//   bits 11-15 blue (top 5). Files of this format were the only ones once;
//   they stay as they were, to the byte.
//   24 bits (PixelFormat::Rgb24), the exact colour in three bytes: green,
//   then red - green, then blue - green, both differences modulo 256. The
//   differences are near 0 for the greys and near-greys of most screens and
//   repeat wherever a colour does, so deflate finds more matches in them
//   than in the plain bytes; the transform is per pixel, so runs compare
//   and tiles copy exactly as for 16 bits.
// A tile's data is width x height x (pixelBits / 8) bytes either way.
//
// Delays: a frame's delay is the time in ms from the frame before it (the
// previous frame of the file, in the previous group if need be) to this one,
// so it says how long that earlier frame stayed on show; frame i is shown
// at the sum of the delays of frames 0..i. The recorder never writes a
// negative delay (it clamps to 0..2^31-1) and gives:
//   - a captured frame: the time since the frame captured before it, or,
//     for the first frame after a countdown (at the start and after every
//     resume), the time since the countdown ended;
//   - the title frame: two copies of it, both with delay 0; the title's
//     duration is added to the delay of the first captured frame instead;
//   - a text frame inserted while paused: two copies of it, the first with
//     delay 0 (it replaces the last frame at once), the second with the
//     text's duration. The second copy of the first text frame of a pause
//     also carries the time from the last captured frame (or from the end
//     of the countdown, if none came after it) to the start of the pause, 0
//     when the pause began during a countdown; nothing else counts that time;
//   - the end: the last picture once more, with the time from the frame
//     before it to the stop (or to the pause the recording stopped in), so
//     that the last picture lasts until the stop; none when that time is 0.
// A file's delays therefore add up to the recorded time (captured frames
// only, up to the stop: pauses and countdowns are not in it) plus the title's duration, the
// inserted frames' durations and, for each pause with inserted frames, the
// time from the last captured frame to that pause.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/pixel.h"

// Stored pixels are written from and read into host 16-bit words.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the capture stream code assumes a little-endian host"
#endif

namespace vistrel {

// A 16-bit stored pixel.
using StoredPixel = std::uint16_t;

// The pixelBits field of a group header.
enum class PixelFormat : std::int32_t {
  Rgb16 = 16,  // truncated to 5, 6 and 5 bits
  Rgb24 = 24,  // exact
};

constexpr int storedPixelBytes(PixelFormat format) { return static_cast<int>(format) / 8; }

// The format of a header's pixelBits; false for one no writer of this
// format produces.
constexpr bool pixelFormatOf(std::uint32_t pixelBits, PixelFormat& format) {
  if (pixelBits != static_cast<std::uint32_t>(PixelFormat::Rgb16) &&
      pixelBits != static_cast<std::uint32_t>(PixelFormat::Rgb24)) {
    return false;
  }
  format = static_cast<PixelFormat>(pixelBits);
  return true;
}

constexpr std::uint32_t GroupMagic = 0x5A3D7E29;
constexpr std::int32_t StoredPixelBits = static_cast<std::int32_t>(PixelFormat::Rgb16);
constexpr int GroupHeaderFixedBytes = 36;
constexpr int MaxFramesPerGroup = 256;

// What the recorder passes.
constexpr int DefaultFramesPerGroup = 20;
constexpr int DefaultTileWidth = 128;
constexpr int DefaultTileHeight = 16;

// The compressor's settings; a file written with others still reads. Level
// 7 writes 5-12% more bytes than 9 on screens and a fifth of the time, what
// lets a full-motion 1080p stream keep pace at 30 frames a second.
constexpr int DeflateLevel = 7;
constexpr int DeflateWindowBits = 15;
constexpr int DeflateMemoryLevel = 8;

// Largest uncompressed group either side accepts. It keeps both size fields
// (and deflate's worst-case growth of incompressible data) inside 32 bits and
// bounds what a reader allocates for one group.
constexpr std::int64_t MaxGroupDataBytes = 0x7FFF0000;

// Deflate never expands one input byte into more than this many output
// bytes; a header claiming more is corrupt, whatever its payload says.
constexpr std::int64_t MaxInflateRatio = 1032;

constexpr StoredPixel toStoredPixel(Pixel pixel) {
  return static_cast<StoredPixel>(((pixel >> 19) & 0x1F) | (((pixel >> 10) & 0x3F) << 5) |
                                  (((pixel >> 3) & 0x1F) << 11));
}

// The opaque Pixel nearest to what was stored: each field's top bits are
// repeated into its low bits, so full intensity stays full.
constexpr Pixel fromStoredPixel(StoredPixel stored) {
  const int red = stored & 0x1F;
  const int green = (stored >> 5) & 0x3F;
  const int blue = (stored >> 11) & 0x1F;
  return makePixel((red << 3) | (red >> 2), (green << 2) | (green >> 4), (blue << 3) | (blue >> 2));
}

// How frames of one size are cut into tiles. Dimensions must be positive.
struct TileGrid {
  int width = 0;
  int height = 0;
  int tileWidth = 0;
  int tileHeight = 0;
  int columns = 0;
  int rows = 0;
  int pixelBytes = sizeof(StoredPixel);  // of a stored pixel

  static TileGrid of(int width, int height, int tileWidth, int tileHeight, PixelFormat format = PixelFormat::Rgb16) {
    TileGrid grid{width, height, tileWidth, tileHeight, 0, 0, storedPixelBytes(format)};
    const int columns = static_cast<int>((static_cast<std::int64_t>(width) + tileWidth - 1) / tileWidth);
    grid.columns = columns < 1 ? 1 : columns;
    grid.rows = static_cast<int>((static_cast<std::int64_t>(height) + tileHeight - 1) / tileHeight);
    return grid;
  }

  std::int64_t tileCount() const { return static_cast<std::int64_t>(columns) * rows; }
};

// One tile's place in the frame; the right column and bottom row may be
// smaller than the tile size.
struct TileRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int pixelBytes = sizeof(StoredPixel);

  static TileRect of(const TileGrid& grid, std::int64_t tile) {
    return at(grid, static_cast<int>(tile % grid.columns), static_cast<int>(tile / grid.columns));
  }

  // The tile in the given column and row, for walks that follow both.
  static TileRect at(const TileGrid& grid, int column, int row) {
    TileRect rect;
    rect.x = column * grid.tileWidth;
    rect.y = row * grid.tileHeight;
    rect.width = grid.width - rect.x < grid.tileWidth ? grid.width - rect.x : grid.tileWidth;
    rect.height = grid.height - rect.y < grid.tileHeight ? grid.height - rect.y : grid.tileHeight;
    rect.pixelBytes = grid.pixelBytes;
    return rect;
  }

  std::int64_t bytes() const { return static_cast<std::int64_t>(width) * height * pixelBytes; }
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelBytes); }
};

}  // namespace vistrel
