// Reading GIF files back in tests: a block walker written from the format
// (for byte-level checks) and giflib's decoder with frame compositing (for
// pixel checks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/pixel.h"

namespace vistrel::testing {

std::vector<std::uint8_t> readFileBytes(const std::string& path);

// One block after the logical screen descriptor.
struct GifBlock {
  enum Kind { Extension, Image } kind;
  // Extensions: the label (0xF9, 0xFF, ...) and the sub-blocks' data joined.
  int label = 0;
  std::vector<std::uint8_t> data;
  // Every byte of the block as it stands in the file.
  std::vector<std::uint8_t> raw;
  // Images: descriptor fields, the local colour table's entries (red,
  // green, blue as a Pixel without alpha) and the LZW minimum code size.
  int left = 0, top = 0, width = 0, height = 0, packed = 0;
  std::vector<Pixel> colourTable;
  int minimumCodeSize = 0;
};

struct GifStream {
  bool wellFormed = false;           // every block parsed and the trailer found last
  std::vector<std::uint8_t> header;  // "GIF89a" and the screen descriptor: 13 bytes
  std::vector<GifBlock> blocks;
};

GifStream parseGifStream(const std::vector<std::uint8_t>& bytes);

struct DecodedFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<Pixel> colours;  // the local colour table, alpha 0xFF
  int transparentIndex = -1;   // -1 when the frame has none
  int delayHundredths = 0;
  // The logical screen after this frame has been drawn over the earlier
  // ones (disposal 0); pixels never drawn are 0.
  std::vector<Pixel> screen;
};

struct DecodedGif {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<DecodedFrame> frames;
};

// Decodes with giflib's decoder and composites every frame.
DecodedGif decodeGif(const std::string& path);

// A temporary file name unique to this test program and the given name.
std::string temporaryPath(const std::string& name);

}  // namespace vistrel::testing
