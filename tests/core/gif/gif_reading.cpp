// Test helpers that read GIF files: a block walker that follows the GIF89a
// layout byte by byte, and a decoder on giflib that composites frames the
// way a viewer shows them.
#include "tests/core/gif/gif_reading.h"

#include <cstdio>
#include <filesystem>

extern "C" {
#include <gif_lib.h>
}

namespace vistrel::testing {

// Turns a GIF back into data that can be compared, by two separate routes. For byte checks,
// readFileBytes loads the file, giving an empty vector when it cannot be opened, and
// parseGifStream walks those bytes with a Cursor and cuts them into blocks. For pixel checks,
// decodeGif takes the path itself, lets giflib decompress the images and paints them in order onto
// one screen. Failure shows in the results: wellFormed and ok stay false unless the walk or the
// decoding gets to its end.
std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  std::uint8_t buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

namespace {

// Keeps a reference to the caller's vector, which must outlive it. byte() and word() check no
// bounds, so has() must first cover everything about to be read.
class Cursor {
 public:
  explicit Cursor(const std::vector<std::uint8_t>& source) : bytes(source) {}
  bool has(std::size_t count) const { return position + count <= bytes.size(); }
  int byte() { return bytes[position++]; }
  int word() {
    // Words are stored low byte first: 0x2C then 0x01 gives 44 + 256 = 300. The low byte needs its
    // own statement because C++ doesn't fix which operand of | is read first.
    const int low = byte();
    return low | byte() << 8;
  }
  std::size_t at() const { return position; }
  // Reads data sub-blocks up to the 0 block; false when the file ends first.
  bool subBlocks(std::vector<std::uint8_t>& data) {
    for (;;) {
      if (!has(1)) return false;
      const int length = byte();
      // The 0 byte is consumed too, which leaves the position on the next block's introducer.
      if (length == 0) return true;
      if (!has(static_cast<std::size_t>(length))) return false;
      data.insert(data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(position),
                  bytes.begin() + static_cast<std::ptrdiff_t>(position) + length);
      position += static_cast<std::size_t>(length);
    }
  }
  std::vector<std::uint8_t> since(std::size_t start) const {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(position)};
  }

 private:
  const std::vector<std::uint8_t>& bytes;
  std::size_t position = 0;
};

}  // namespace

GifStream parseGifStream(const std::vector<std::uint8_t>& bytes) {
  GifStream stream;
  Cursor cursor(bytes);
  if (!cursor.has(13)) return stream;
  stream.header.assign(bytes.begin(), bytes.begin() + 13);
  for (int i = 0; i < 13; ++i) cursor.byte();
  if ((stream.header[10] & 0x80) != 0) {
    // The low three bits n stand for 2^(n+1) entries of three bytes each: n = 7 gives 3 << 8 = 768
    // bytes.
    const std::size_t globalTable = 3u << ((stream.header[10] & 7) + 1);
    if (!cursor.has(globalTable)) return stream;
    for (std::size_t i = 0; i < globalTable; ++i) cursor.byte();
  }
  while (cursor.has(1)) {
    const std::size_t start = cursor.at();
    const int introducer = cursor.byte();
    if (introducer == 0x3B) {
      // Bytes after the trailer make the stream malformed; so does running out of bytes without
      // meeting one, through the last return.
      stream.wellFormed = !cursor.has(1);
      return stream;
    }
    GifBlock block{};
    if (introducer == 0x21) {
      block.kind = GifBlock::Extension;
      if (!cursor.has(1)) return stream;
      block.label = cursor.byte();
      if (!cursor.subBlocks(block.data)) return stream;
    } else if (introducer == 0x2C) {
      block.kind = GifBlock::Image;
      if (!cursor.has(9)) return stream;
      block.left = cursor.word();
      block.top = cursor.word();
      block.width = cursor.word();
      block.height = cursor.word();
      block.packed = cursor.byte();
      if ((block.packed & 0x80) != 0) {
        const int entries = 1 << ((block.packed & 7) + 1);
        if (!cursor.has(static_cast<std::size_t>(entries) * 3)) return stream;
        for (int i = 0; i < entries; ++i) {
          // Read in separate statements because the evaluation order of function arguments is
          // unspecified, and two reads inside the call could swap channels.
          const int red = cursor.byte();
          const int green = cursor.byte();
          block.colourTable.push_back(makePixel(red, green, cursor.byte(), 0));
        }
      }
      if (!cursor.has(1)) return stream;
      block.minimumCodeSize = cursor.byte();
      if (!cursor.subBlocks(block.data)) return stream;
    } else {
      return stream;
    }
    // start was taken before the introducer, so raw runs from there through the closing 0 byte. A
    // block cut short returns earlier and is never added.
    block.raw = cursor.since(start);
    stream.blocks.push_back(std::move(block));
  }
  return stream;
}

DecodedGif decodeGif(const std::string& path) {
  DecodedGif result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return result;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return result;
  }
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  std::vector<Pixel> screen(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    DecodedFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    frame.indices.assign(image.RasterBits, image.RasterBits + frame.width * frame.height);
    // A frame's local colour table takes precedence over the global one.
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (map != nullptr) {
      for (int c = 0; c < map->ColorCount; ++c) {
        frame.colours.push_back(makePixel(map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue));
      }
    }
    GraphicsControlBlock control{};
    // Without a control block transparentIndex stays -1, which no index equals, so every pixel on
    // the screen is drawn.
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      frame.transparentIndex = control.TransparentColor;
      frame.delayHundredths = control.DelayTime;
    }
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const int index = frame.indices[static_cast<std::size_t>(y * frame.width + x)];
        const int sx = frame.left + x, sy = frame.top + y;
        // Skipping a transparent pixel leaves what earlier frames drew there, since screen is
        // never cleared between frames.
        if (index == frame.transparentIndex || sx >= result.width || sy >= result.height) continue;
        screen[static_cast<std::size_t>(sy * result.width + sx)] =
            index < static_cast<int>(frame.colours.size()) ? frame.colours[static_cast<std::size_t>(index)] : 0;
      }
    }
    // Copied rather than moved, because the next frame is drawn over the same screen.
    frame.screen = screen;
    result.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  result.ok = true;
  return result;
}

// Only builds the path and creates no file; equal names give equal paths.
std::string temporaryPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vistrel-gif-test-" + name)).string();
}

}  // namespace vistrel::testing
