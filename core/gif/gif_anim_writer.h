// The animated GIF89a writer: each frame rectangle becomes one image at its
// own position with its own octree palette, a delay, and optionally
// transparency for the pixels that did not change.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "gif/octree_quantiser.h"
#include "raster/memory_bitmap.h"
#include "raster/pixel_bitmap.h"

// giflib's records, declared by tag so that callers need not see the library.
struct GifFileType;
struct ColorMapObject;

namespace vistrel {

// The transparency argument of beginGifAnim: off, or unchanged pixels become
// transparent (the low byte, 0xF8, is the comparison mask of each channel).
constexpr int GifTransparencyOff = 0;
constexpr int GifTransparencyOn = -8;

// Pixels are compared under this mask: the top five bits of red, green and
// blue; alpha and the low three bits of each channel do not count.
constexpr std::uint32_t GifChangeMask = 0x00F8F8F8;

// The logical screen's width and height are 16-bit fields.
constexpr int MaxGifDimension = 65535;
// The largest delay written, in hundredths of a second; longer ones are cut
// to it.
constexpr int MaxGifDelayHundredths = 60000;
// The delay a frame shown for delayMs is written with, in hundredths of a
// second: the fraction dropped, at least 1, at most MaxGifDelayHundredths.
constexpr int gifDelayHundredths(int delayMs) {
  const int hundredths = delayMs / 10;
  return hundredths < 1 ? 1 : hundredths > MaxGifDelayHundredths ? MaxGifDelayHundredths : hundredths;
}
// The largest loop count: the NETSCAPE2.0 field counts the repeats after
// the first play in 16 bits. A writer's repeatCount, the number of plays,
// goes one higher; larger counts play endlessly.
constexpr int MaxGifRepeatCount = 65535;

// One output file, from beginGifAnim to endGifAnim. Owns the file, the
// library's encoder, the quantiser and the copy of the previous frame.
class GifAnimWriter {
 public:
  ~GifAnimWriter();
  GifAnimWriter(const GifAnimWriter&) = delete;
  GifAnimWriter& operator=(const GifAnimWriter&) = delete;

 private:
  friend std::unique_ptr<GifAnimWriter> beginGifAnimOnFile(std::FILE* file, int width, int height, int transparency);
  friend bool writeGifFrame(GifAnimWriter* writer, const PixelBitmap& frame, int x, int y, int delayMs,
                            int repeatCount);
  friend bool endGifAnim(std::unique_ptr<GifAnimWriter> writer);
  friend bool gifWriteFailed(const GifAnimWriter& writer);
  friend std::uint64_t gifBytesWritten(const GifAnimWriter& writer);
  friend void limitGifColours(GifAnimWriter& writer, int colours);

  GifAnimWriter() = default;
  // giflib's output function: the writer is the encoder's user data.
  static int writeToFile(GifFileType* encoder, const unsigned char* bytes, int length);
  bool writeFrame(const PixelBitmap& frame, int x, int y, int delayMs, int repeatCount);
  bool finish();
  bool writeScreenDescriptor();
  bool writeRepeatBlock(int repeatCount);
  bool writeGraphicControl(int delayMs, int transparentIndex);
  int buildPalette(const PixelBitmap& frame, int x, int y, int clippedWidth, int clippedHeight);
  int lookUp(Pixel colour);
  bool writeOpaqueRows(const PixelBitmap& frame, int clippedWidth, int clippedHeight);
  bool writeTransparentRows(const PixelBitmap& frame, int x, int y, int clippedWidth, int clippedHeight,
                            int transparentIndex);
  bool check(int libraryResult);
  void closeEncoder();

  GifFileType* encoder = nullptr;
  std::FILE* file = nullptr;
  ColorMapObject* colourMap = nullptr;
  std::unique_ptr<std::uint8_t[]> rowBuffer;
  std::unique_ptr<MemoryBitmap> previousFrame;
  std::unique_ptr<OctreeQuantiser> quantiser;
  Pixel palette[256] = {};
  std::uint8_t lookupTable[32][32][32] = {};
  // Frames too small for the table remember their last lookups here, by
  // five-bit colour; MemoEmpty marks a free slot. Cleared with each palette.
  static constexpr int MemoSize = 256;
  static constexpr std::uint16_t MemoEmpty = 0xFFFF;
  std::uint16_t memoColour[MemoSize] = {};
  std::uint8_t memoIndex[MemoSize] = {};
  int transparency = 0;
  int colourLimit = 256;
  int width = 0;
  int height = 0;
  bool headerWritten = false;
  bool tableValid = false;
  // Set by the first failure the library or the file reports; from then on
  // nothing more is written.
  bool failed = false;
  std::uint64_t bytesWritten = 0;
};

// From the next frame on, each frame's palette holds at most colours
// colours (2 to 256; the transparent entry is not counted), so that its
// indices take fewer bits: smaller files for less faithful colour.
void limitGifColours(GifAnimWriter& writer, int colours);

// Opens path (UTF-8) for writing as its only writer (openFileForWritingUtf8)
// and prepares a writer for a logical screen of width x height (1 to
// MaxGifDimension each). transparency is GifTransparencyOff or
// GifTransparencyOn. Writes nothing yet. Null when the size is out of range
// or the file or encoder cannot be opened; when the file could not be had,
// *openFailure (when given) says why.
std::unique_ptr<GifAnimWriter> beginGifAnim(const char* utf8Path, int width, int height, int transparency,
                                            std::string* openFailure = nullptr);

// As beginGifAnim, on a stream opened for binary writing; the writer owns
// the stream from here on and closes it, also when answering null.
std::unique_ptr<GifAnimWriter> beginGifAnimOnFile(std::FILE* file, int width, int height, int transparency);

// Appends frame as one image with its top-left corner at (x, y) of the
// logical screen, cut to the screen, shown for delayMs. repeatCount (0 =
// endless) is read on the first frame only. Answers false for an absent
// writer, a negative position, a rectangle clipped to nothing, and when the
// library or the file reported a failure now or before.
bool writeGifFrame(GifAnimWriter* writer, const PixelBitmap& frame, int x, int y, int delayMs, int repeatCount);

// Completes the file (a file with no frame still gets its header, so it is
// a valid empty GIF), closes it and frees everything. Answers false for an
// absent writer and when any write, the library's close or closing the file
// failed.
bool endGifAnim(std::unique_ptr<GifAnimWriter> writer);

// True once a write of this writer has failed; the file is then incomplete.
bool gifWriteFailed(const GifAnimWriter& writer);

// The bytes written to the file so far. Every frame written is handed to the
// system at once, so this is the file's size on disk between frames.
std::uint64_t gifBytesWritten(const GifAnimWriter& writer);

}  // namespace vistrel
