// GifAnimWriter: decides every header value, palette and index of an
// animated GIF89a and hands them to giflib, which writes the blocks and does
// the LZW coding.
//
// Stream, in order: "GIF89a" and the logical screen descriptor (with the
// first frame, or at the end when there was none); the NETSCAPE2.0 repeat
// block with the first frame; then per frame a graphic control extension,
// an image descriptor with a local colour table, and the LZW-coded indices;
// finally the trailer.
#include "gif/gif_anim_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/blit.h"
#include "raster/sub_bitmap.h"
#include "system/utf8_file_stream.h"

extern "C" {
#include <gif_lib.h>
}

namespace vistrel {
namespace {

// Frames of more pixels than this map colours through the 32 x 32 x 32 table
// instead of walking the tree for every colour.
constexpr long long LookupTableThreshold = 40000;
// Starting use count of the transparent index in every frame: a colour keeps
// an unchanged pixel opaque until the transparent index has been used more
// than this many times more often.
constexpr int TransparentCountBias = -8;
// Never equal to a colour under GifChangeMask.
constexpr Pixel NoColour = 0xFFFFFFFF;

int bitsFor(int colours) {
  int bits = 1;
  while ((1 << bits) < colours) ++bits;
  return bits;
}

}  // namespace

int GifAnimWriter::writeToFile(GifFileType* encoder, const unsigned char* bytes, int length) {
  auto* writer = static_cast<GifAnimWriter*>(encoder->UserData);
  const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(length), writer->file);
  writer->bytesWritten += written;
  return static_cast<int>(written);
}

GifAnimWriter::~GifAnimWriter() {
  closeEncoder();
  if (colourMap != nullptr) GifFreeMapObject(colourMap);
  if (file != nullptr) std::fclose(file);
}

void GifAnimWriter::closeEncoder() {
  if (encoder == nullptr) return;
  int error = 0;
  // Writes the trailer and frees the encoder whatever it answers.
  if (EGifCloseFile(encoder, &error) != GIF_OK) failed = true;
  encoder = nullptr;
}

bool GifAnimWriter::check(int libraryResult) {
  if (libraryResult != GIF_OK) failed = true;
  return !failed;
}

std::unique_ptr<GifAnimWriter> beginGifAnim(const char* utf8Path, int width, int height, int transparency,
                                            std::string* openFailure) {
  if (utf8Path == nullptr || width < 1 || height < 1 || width > MaxGifDimension || height > MaxGifDimension) {
    return nullptr;
  }
  // Two writers of one file would interleave their blocks into a file
  // neither can finish.
  std::FILE* file = openFileForWritingUtf8(utf8Path, openFailure);
  if (file == nullptr) return nullptr;
  return beginGifAnimOnFile(file, width, height, transparency);
}

std::unique_ptr<GifAnimWriter> beginGifAnimOnFile(std::FILE* file, int width, int height, int transparency) {
  if (file == nullptr) return nullptr;
  std::unique_ptr<GifAnimWriter> writer(new (std::nothrow) GifAnimWriter());
  if (!writer) {
    std::fclose(file);
    return nullptr;
  }
  writer->file = file;
  if (width < 1 || height < 1 || width > MaxGifDimension || height > MaxGifDimension) return nullptr;
  writer->width = width;
  writer->height = height;
  writer->transparency = transparency;
  writer->rowBuffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width)]);
  writer->colourMap = GifMakeMapObject(256, nullptr);
  if (!writer->rowBuffer || writer->colourMap == nullptr) return nullptr;
  for (int i = 0; i < 256; ++i) writer->colourMap->Colors[i] = GifColorType{0, 0, 0};

  int error = 0;
  writer->encoder = EGifOpen(writer.get(), GifAnimWriter::writeToFile, &error);
  if (writer->encoder == nullptr) return nullptr;
  EGifSetGifVersion(writer->encoder, true);
  return writer;
}

bool GifAnimWriter::writeScreenDescriptor() {
  headerWritten = true;
  // "GIF89a", then width, height, packed fields 0x77 (no global colour
  // table, colour resolution 8 bits, size field 7), background 0, aspect 0.
  return check(EGifPutScreenDesc(encoder, width, height, 8, 0, nullptr));
}

bool GifAnimWriter::writeRepeatBlock(int repeatCount) {
  // Application extension "NETSCAPE2.0": sub-block 1 carries the number of
  // repeats after the first play, 0 meaning endless.
  const int repeatValue = repeatCount >= 2 && repeatCount - 1 <= MaxGifRepeatCount ? repeatCount - 1 : 0;
  static const char identifier[] = "NETSCAPE2.0";
  const GifByteType repeat[3] = {1, static_cast<GifByteType>(repeatValue & 0xFF),
                                 static_cast<GifByteType>(repeatValue >> 8)};
  return check(EGifPutExtensionLeader(encoder, APPLICATION_EXT_FUNC_CODE)) &&
         check(EGifPutExtensionBlock(encoder, 11, identifier)) && check(EGifPutExtensionBlock(encoder, 3, repeat)) &&
         check(EGifPutExtensionTrailer(encoder));
}

bool GifAnimWriter::writeGraphicControl(int delayMs, int transparentIndex) {
  const int delay = gifDelayHundredths(delayMs);
  // Packed fields: disposal method 0, no user input, transparent colour flag.
  const GifByteType packed = transparency != 0 ? 0x01 : 0x00;
  const GifByteType control[4] = {packed, static_cast<GifByteType>(delay & 0xFF), static_cast<GifByteType>(delay >> 8),
                                  static_cast<GifByteType>(transparency != 0 ? transparentIndex : 0)};
  return check(EGifPutExtension(encoder, GRAPHICS_EXT_FUNC_CODE, 4, control));
}

// Fills palette and colourMap for the frame and answers the colour table's
// bits per index.
int GifAnimWriter::buildPalette(const PixelBitmap& frame, int x, int y, int clippedWidth, int clippedHeight) {
  const int maxColours = std::min(colourLimit, transparency != 0 ? 255 : 256);
  if (!quantiser) {
    quantiser.reset(new (std::nothrow) OctreeQuantiser(maxColours));
  } else {
    quantiser->reset(maxColours);
  }
  int colours = 0;
  if (quantiser) {
    if (transparency != 0 && previousFrame) {
      const SubBitmap before(previousFrame.get(), x, y, clippedWidth, clippedHeight);
      quantiser->addChangedPixels(frame, before, GifChangeMask);
    } else {
      quantiser->addBitmap(frame);
    }
    colours = quantiser->getPalette(palette);
  } else {
    // Without a quantiser every pixel maps to one black entry.
    std::fill(std::begin(palette), std::end(palette), 0);
  }
  GifColorType* table = colourMap->Colors;
  for (int i = 0; i < colours; ++i) {
    table[i] = GifColorType{static_cast<GifByteType>(redOf(palette[i])), static_cast<GifByteType>(greenOf(palette[i])),
                            static_cast<GifByteType>(blueOf(palette[i]))};
  }
  for (int i = colours; i < 256; ++i) table[i] = GifColorType{0, 0, 0};
  tableValid = false;
  std::fill(std::begin(memoColour), std::end(memoColour), MemoEmpty);
  if (transparency != 0) ++colours;
  const int bits = bitsFor(colours);
  colourMap->ColorCount = 1 << bits;
  colourMap->BitsPerPixel = bits;
  return bits;
}

void limitGifColours(GifAnimWriter& writer, int colours) { writer.colourLimit = std::clamp(colours, 2, 256); }

int GifAnimWriter::lookUp(Pixel colour) {
  const unsigned key = static_cast<unsigned>(fiveBitKey(colour));
  if (tableValid) return (&lookupTable[0][0][0])[key];
  if (!quantiser) return 0;
  const unsigned slot = (key * 40503u >> 7) & (MemoSize - 1);
  if (memoColour[slot] != key) {
    memoColour[slot] = static_cast<std::uint16_t>(key);
    memoIndex[slot] = static_cast<std::uint8_t>(quantiser->paletteIndexOf(colour));
  }
  return memoIndex[slot];
}

bool GifAnimWriter::writeOpaqueRows(const PixelBitmap& frame, int clippedWidth, int clippedHeight) {
  std::uint8_t* indices = rowBuffer.get();
  const std::uint8_t* table = &lookupTable[0][0][0];
  for (int row = 0; row < clippedHeight; ++row) {
    const Pixel* pixels = rowAddress(frame, row);
    if (tableValid) {
      // One table read per pixel costs less than testing for runs.
      for (int column = 0; column < clippedWidth; ++column) indices[column] = table[fiveBitKey(pixels[column])];
    } else {
      // A run of one colour is looked up once; the answer is the same.
      int column = 0;
      while (column < clippedWidth) {
        const Pixel colour = pixels[column];
        const std::uint8_t index = static_cast<std::uint8_t>(lookUp(colour));
        do {
          indices[column++] = index;
        } while (column < clippedWidth && pixels[column] == colour);
      }
    }
    if (!check(EGifPutLine(encoder, indices, clippedWidth))) return false;
  }
  return true;
}

// Changed pixels always get their colour's index, so the use counts and the
// run state matter only for unchanged ones. A run keeps its index while the
// colour (under the mask) repeats; a transparent run also ends at the first
// changed pixel. lastIndex is never transparent unless an unchanged pixel
// made it so: no palette colour uses the transparent index.
bool GifAnimWriter::writeTransparentRows(const PixelBitmap& frame, int x, int y, int clippedWidth, int clippedHeight,
                                         int transparentIndex) {
  int useCount[256] = {};
  useCount[transparentIndex] = TransparentCountBias;
  // The run state carries over from one row to the next. lastColour starts
  // as no colour at all, so that the first pixel is decided in full.
  Pixel lastColour = NoColour;
  int lastIndex = transparentIndex;
  // Uses of lastIndex not yet added to useCount; counts are only read when a
  // pixel needs the full decision.
  int runLength = 0;
  std::uint8_t* const indices = rowBuffer.get();
  const std::uint8_t* const table = tableValid ? &lookupTable[0][0][0] : nullptr;
  const auto colourIndex = [this, table](Pixel masked) {
    return table != nullptr ? static_cast<int>(table[fiveBitKey(masked)]) : lookUp(masked);
  };
  for (int row = 0; row < clippedHeight; ++row) {
    const Pixel* pixels = rowAddress(frame, row);
    Pixel* earlierPixels = rowAddress(*previousFrame, y + row) + x;
    int column = 0;
    while (column < clippedWidth) {
      const Pixel masked = pixels[column] & GifChangeMask;
      const bool unchanged = masked == (earlierPixels[column] & GifChangeMask);
      if (masked != lastColour || (lastIndex == transparentIndex && !unchanged)) {
        useCount[lastIndex] += runLength;
        runLength = 0;
        lastColour = masked;
        if (unchanged) {
          // Opaque only if the palette shows it exactly (to five bits per
          // channel) and that colour has been used at least as often as
          // the transparent index so far.
          const int candidate = colourIndex(masked);
          lastIndex =
              (palette[candidate] & GifChangeMask) == masked && useCount[transparentIndex] <= useCount[candidate]
                  ? candidate
                  : transparentIndex;
        } else {
          lastIndex = colourIndex(masked);
        }
      }
      // An unchanged pixel repeating one that became transparent becomes
      // transparent too: its palette test is the same, and the transparent
      // index has only gained uses since.
      const std::uint8_t index = static_cast<std::uint8_t>(lastIndex);
      const int start = column;
      indices[column++] = index;
      if (lastIndex != transparentIndex) {
        while (column < clippedWidth && (pixels[column] & GifChangeMask) == masked) indices[column++] = index;
      } else {
        while (column < clippedWidth && (pixels[column] & GifChangeMask) == masked &&
               (earlierPixels[column] & GifChangeMask) == masked) {
          indices[column++] = index;
        }
      }
      runLength += column - start;
    }
    if (!check(EGifPutLine(encoder, indices, clippedWidth))) return false;
    // This row of what was written before is not read again.
    std::memmove(earlierPixels, pixels, sizeof(Pixel) * static_cast<std::size_t>(clippedWidth));
  }
  return true;
}

bool GifAnimWriter::writeFrame(const PixelBitmap& frame, int x, int y, int delayMs, int repeatCount) {
  if (failed || x < 0 || y < 0) return false;
  bool firstFrame = false;
  if (!headerWritten) {
    firstFrame = true;
    if (!writeScreenDescriptor()) return false;
  }
  const int clippedWidth = x + frame.getWidth() <= width ? frame.getWidth() : width - x;
  const int clippedHeight = y + frame.getHeight() <= height ? frame.getHeight() : height - y;
  if (clippedWidth < 1 || clippedHeight < 1 || frame.getBits() == nullptr) return false;

  const int bits = buildPalette(frame, x, y, clippedWidth, clippedHeight);
  const int transparentIndex = (1 << bits) - 1;
  if (!tableValid && quantiser && static_cast<long long>(clippedWidth) * clippedHeight > LookupTableThreshold) {
    quantiser->fillIndexTable(&lookupTable[0][0][0]);
    tableValid = true;
  }
  if (firstFrame && repeatCount != 1 && !writeRepeatBlock(repeatCount)) return false;
  if (!writeGraphicControl(delayMs, transparentIndex)) return false;
  // Image descriptor: position, size, packed fields 0x80 | (bits - 1) (local
  // colour table, not interlaced, not sorted), then the 2^bits colours.
  if (!check(EGifPutImageDesc(encoder, x, y, clippedWidth, clippedHeight, false, colourMap))) return false;
  if (transparency == 0) return writeOpaqueRows(frame, clippedWidth, clippedHeight);
  if (previousFrame) return writeTransparentRows(frame, x, y, clippedWidth, clippedHeight, transparentIndex);
  // The first frame, with no copy of what was written before: every pixel
  // counts as changed, so every pixel gets its colour's index. From here on
  // the copy holds the last pixels written at each position.
  if (!writeOpaqueRows(frame, clippedWidth, clippedHeight)) return false;
  previousFrame.reset(new (std::nothrow) MemoryBitmap(width, height, 4));
  if (previousFrame && hasPixels(previousFrame.get())) {
    clearBitmap(previousFrame.get(), 0);
    blit(previousFrame.get(), &frame, x, y, 0, 0, clippedWidth, clippedHeight, 1.0f, Copy);
  } else {
    previousFrame.reset();
  }
  return true;
}

bool GifAnimWriter::finish() {
  if (!headerWritten && !failed) writeScreenDescriptor();
  closeEncoder();
  if (std::fclose(file) != 0) failed = true;
  file = nullptr;
  return !failed;
}

bool writeGifFrame(GifAnimWriter* writer, const PixelBitmap& frame, int x, int y, int delayMs, int repeatCount) {
  if (writer == nullptr || !writer->writeFrame(frame, x, y, delayMs, repeatCount)) return false;
  // Each frame goes to the system as it is written, so that the file on
  // disk is the size the recorder reports and holds every frame so far.
  if (std::fflush(writer->file) != 0) writer->failed = true;
  return !writer->failed;
}

bool endGifAnim(std::unique_ptr<GifAnimWriter> writer) { return writer && writer->finish(); }

bool gifWriteFailed(const GifAnimWriter& writer) { return writer.failed; }

std::uint64_t gifBytesWritten(const GifAnimWriter& writer) { return writer.bytesWritten; }

}  // namespace vistrel
