// RawFrameSource: reads whole frames of width x height x 4 bytes row by row
// into the frame bitmap; an input that stops inside a frame is reported as
// truncated, never padded.
#include "tools/convert/raw_frame_source.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "system/utf8_file_stream.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace vistrel::convert {

namespace {

// On a little-endian host the file's bytes are already Pixel words.
bool hostIsLittleEndian() {
  const Pixel probe = 1;
  return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}

}  // namespace

std::unique_ptr<RawFrameSource> RawFrameSource::open(const std::string& path, int width, int height, int frameMs,
                                                     std::string& problem) {
  if (path == "-") {
#if defined(_WIN32)
    // Standard input starts in text mode on Windows, which would alter bytes.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    return std::unique_ptr<RawFrameSource>(new RawFrameSource(stdin, false, width, height, frameMs));
  }
  std::FILE* file = openFileUtf8(path.c_str(), "rb");
  if (file == nullptr) {
    problem = std::string("the file could not be opened (") + std::strerror(errno) + ")";
    return nullptr;
  }
  std::unique_ptr<RawFrameSource> source(new RawFrameSource(file, true, width, height, frameMs));
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(std::filesystem::u8path(path), error);
  if (!error) {
    const std::uintmax_t frameBytes = static_cast<std::uintmax_t>(width) * static_cast<std::uintmax_t>(height) * 4;
    const std::uintmax_t frames = bytes / frameBytes;
    // Far past any cut time, and safe from overflow.
    source->knownDurationMs = frames > (1ULL << 40) ? (1LL << 62) : static_cast<long long>(frames) * frameMs;
  }
  return source;
}

RawFrameSource::RawFrameSource(std::FILE* file, bool owned, int width, int height, int ms)
    : input(file),
      ownsInput(owned),
      frameWidth(width),
      frameHeight(height),
      frameMs(ms),
      littleEndian(hostIsLittleEndian()),
      rowBytes(littleEndian ? 0 : static_cast<std::size_t>(width) * 4) {}

RawFrameSource::~RawFrameSource() {
  if (ownsInput) std::fclose(input);
}

FrameRead RawFrameSource::next(PixelBitmap& frame, long long& elapsedMs) {
  elapsedMs = framesRead == 0 ? 0 : frameMs;
  const std::size_t bytesPerRow = static_cast<std::size_t>(frameWidth) * 4;
  for (int y = 0; y < frameHeight; ++y) {
    Pixel* row = rowAddress(frame, y);
    unsigned char* bytes = littleEndian ? reinterpret_cast<unsigned char*>(row) : rowBytes.data();
    const std::size_t got = std::fread(bytes, 1, bytesPerRow, input);
    if (got != bytesPerRow) {
      if (std::ferror(input)) {
        stop = "the input could not be read after " + std::to_string(framesRead) + " frames";
        return FrameRead::Failed;
      }
      if (y == 0 && got == 0) return FrameRead::End;
      stop = "the input ends inside frame " + std::to_string(framesRead + 1) + " (frames of " +
             std::to_string(frameWidth) + " x " + std::to_string(frameHeight) + " pixels)";
      return FrameRead::Truncated;
    }
    if (!littleEndian) {
      for (int x = 0; x < frameWidth; ++x, bytes += 4) row[x] = makePixel(bytes[2], bytes[1], bytes[0], bytes[3]);
    }
  }
  ++framesRead;
  return FrameRead::Frame;
}

}  // namespace vistrel::convert
