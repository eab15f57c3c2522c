// VrlFrameSource: walks the reader group by group and widens each stored
// frame to 32-bit pixels; the first group is read at opening so that the
// frame size is known before any output is created.
#include "tools/convert/vrl_frame_source.h"

#include <cstdint>
#include <vector>

namespace vistrel::convert {

namespace {

std::uint32_t wordAt(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Walks the group headers alone, skipping every payload, so that cut times
// can be checked before anything is converted at the cost of one small read
// per group.
long long durationInHeaders(const std::string& path) {
  auto source = openFileSource(path);
  if (!source) return -1;
  long long total = 0;
  std::uint64_t offset = 0;
  unsigned char fixed[GroupHeaderFixedBytes];
  std::vector<unsigned char> delays;
  while (source->read(offset, fixed, sizeof fixed)) {
    const std::uint32_t frames = wordAt(fixed + 24);
    if (wordAt(fixed) != GroupMagic || frames < 1 || frames > MaxFramesPerGroup) break;
    delays.resize(4 * static_cast<std::size_t>(frames));
    const std::uint64_t end = offset + sizeof fixed + delays.size() + wordAt(fixed + 28);
    if (end > source->size() || !source->read(offset + sizeof fixed, delays.data(), delays.size())) break;
    for (std::uint32_t f = 0; f < frames; ++f) {
      const auto delay = static_cast<std::int32_t>(wordAt(delays.data() + 4 * f));
      if (delay > 0) total += delay;
    }
    offset = end;
  }
  return total;
}

}  // namespace

std::unique_ptr<VrlFrameSource> VrlFrameSource::open(const std::string& path, std::string& problem) {
  auto reader = CaptureStreamReader::open(path);
  if (!reader->nextGroup()) {
    problem = reader->stop() == ReadStop::End ? "the stream holds no frame" : reader->stopMessage();
    return nullptr;
  }
  return std::make_unique<VrlFrameSource>(std::move(reader), durationInHeaders(path));
}

VrlFrameSource::VrlFrameSource(std::unique_ptr<CaptureStreamReader> openReader, long long durationMs)
    : reader(std::move(openReader)),
      frameWidth(reader->group().width),
      frameHeight(reader->group().height),
      headerDurationMs(durationMs) {}

FrameRead VrlFrameSource::advance(int& elapsedMs, const StoredPixel*& pixels) {
  pixels = reader->nextFrame();
  while (pixels == nullptr) {
    if (!reader->nextGroup()) {
      switch (reader->stop()) {
        case ReadStop::End:
          return FrameRead::End;
        case ReadStop::Truncated:
          return FrameRead::Truncated;
        default:
          return FrameRead::Failed;
      }
    }
    frameInGroup = 0;
    pixels = reader->nextFrame();
  }
  const std::int32_t delay = reader->group().delays[static_cast<std::size_t>(frameInGroup++)];
  elapsedMs = delay < 0 ? 0 : delay;
  lastDelayMs = elapsedMs;
  return FrameRead::Frame;
}

FrameRead VrlFrameSource::next(PixelBitmap& frame, int& elapsedMs) {
  const StoredPixel* pixels = nullptr;
  const FrameRead read = advance(elapsedMs, pixels);
  if (read != FrameRead::Frame) return read;
  if (!limited) {
    expandStoredFrame(pixels, frameWidth, frameHeight, frame);
    return FrameRead::Frame;
  }
  for (int y = region.y; y < region.y + region.height; ++y) {
    const StoredPixel* source = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(frameWidth);
    Pixel* row = rowAddress(frame, y);
    for (int x = region.x; x < region.x + region.width; ++x) row[x] = fromStoredPixel(source[x]);
  }
  return FrameRead::Frame;
}

FrameRead VrlFrameSource::skip(PixelBitmap&, int& elapsedMs) {
  const StoredPixel* pixels = nullptr;
  return advance(elapsedMs, pixels);
}

bool VrlFrameSource::peekElapsed(int ahead, int& elapsedMs) const {
  const std::vector<std::int32_t>& delays = reader->group().delays;
  const std::size_t index = static_cast<std::size_t>(frameInGroup) + static_cast<std::size_t>(ahead);
  if (ahead < 0 || index >= delays.size()) return false;
  elapsedMs = delays[index] < 0 ? 0 : delays[index];
  return true;
}

void VrlFrameSource::limitTo(const FrameRegion& wanted) {
  limited = wanted.x >= 0 && wanted.y >= 0 && wanted.width >= 1 && wanted.height >= 1 &&
            static_cast<long long>(wanted.x) + wanted.width <= frameWidth &&
            static_cast<long long>(wanted.y) + wanted.height <= frameHeight;
  region = wanted;
}

}  // namespace vistrel::convert
