// VrlFrameSource: walks the reader group by group and widens each stored
// frame, of either pixel format, to 32-bit pixels; the first group is read at opening so that the
// frame size is known before any output is created.
#include "tools/convert/vrl_frame_source.h"

#include <cstdint>

#include "capture_stream/pixel_format.h"

namespace vistrel::convert {

namespace {

std::uint32_t wordAt(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// What the header of the group at offset says of its frames' times, and
// where the next group starts; false when the file does not hold the group
// whole or there is no header there.
bool readTiming(ByteSource& source, std::uint64_t offset, GroupTiming& timing, std::uint64_t& next) {
  unsigned char fixed[GroupHeaderFixedBytes];
  if (!source.read(offset, fixed, sizeof fixed)) return false;
  const std::uint32_t frames = wordAt(fixed + 24);
  if (wordAt(fixed) != GroupMagic || frames < 1 || frames > MaxFramesPerGroup) return false;
  unsigned char delays[4 * MaxFramesPerGroup];
  next = offset + sizeof fixed + 4ull * frames + wordAt(fixed + 28);
  if (next > source.size() || !source.read(offset + sizeof fixed, delays, 4 * static_cast<std::size_t>(frames))) {
    return false;
  }
  timing = GroupTiming{};
  timing.frames = static_cast<int>(frames);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const auto delay = static_cast<std::int32_t>(wordAt(delays + 4 * f));
    const long long ms = delay > 0 ? delay : 0;
    if (f == 0) timing.firstMs = ms;
    timing.totalMs += ms;
  }
  return true;
}

// Walks the group headers alone, skipping every payload, so that cut times
// can be checked before anything is converted at the cost of one small read
// per group.
long long durationInHeaders(ByteSource& source) {
  long long total = 0;
  std::uint64_t offset = 0;
  GroupTiming timing;
  while (readTiming(source, offset, timing, offset)) total += timing.totalMs;
  return total;
}

}  // namespace

std::unique_ptr<VrlFrameSource> VrlFrameSource::open(const std::string& path, std::string& problem) {
  auto reader = CaptureStreamReader::open(path);
  if (!reader->nextGroup()) {
    problem = reader->stop() == ReadStop::End ? "the stream holds no frame" : reader->stopMessage();
    return nullptr;
  }
  auto headers = openFileSource(path);
  if (!headers) {
    problem = "the file could not be opened";
    return nullptr;
  }
  return std::make_unique<VrlFrameSource>(std::move(reader), std::move(headers));
}

VrlFrameSource::VrlFrameSource(std::unique_ptr<CaptureStreamReader> openReader, std::unique_ptr<ByteSource> headerBytes)
    : reader(std::move(openReader)),
      headers(std::move(headerBytes)),
      frameWidth(reader->group().width),
      frameHeight(reader->group().height),
      pixelFormat(reader->group().pixelFormat) {}

long long VrlFrameSource::durationMs() const {
  // Only cut times need it, so plain conversions never walk the headers.
  if (headerDurationMs < 0) headerDurationMs = durationInHeaders(*headers);
  return headerDurationMs;
}

FrameRead VrlFrameSource::advance(long long& elapsedMs, const unsigned char*& pixels) {
  pixels = reader->nextFrameBytes();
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
    pixels = reader->nextFrameBytes();
  }
  const std::int32_t delay = reader->group().delays[static_cast<std::size_t>(frameInGroup++)];
  elapsedMs = delay < 0 ? 0 : delay;
  return FrameRead::Frame;
}

FrameRead VrlFrameSource::next(PixelBitmap& frame, long long& elapsedMs) {
  const unsigned char* pixels = nullptr;
  const FrameRead read = advance(elapsedMs, pixels);
  if (read != FrameRead::Frame) return read;
  if (!limited) {
    expandStoredFrame(pixels, pixelFormat, frameWidth, frameHeight, frame);
    return FrameRead::Frame;
  }
  const std::size_t pixelBytes = static_cast<std::size_t>(storedPixelBytes(pixelFormat));
  for (int y = region.y; y < region.y + region.height; ++y) {
    const unsigned char* source = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(frameWidth) +
                                            static_cast<std::size_t>(region.x)) *
                                               pixelBytes;
    expandPixels(pixelFormat, source, region.width, rowAddress(frame, y) + region.x);
  }
  return FrameRead::Frame;
}

FrameRead VrlFrameSource::skip(PixelBitmap&, long long& elapsedMs) {
  const unsigned char* pixels = nullptr;
  return advance(elapsedMs, pixels);
}

bool VrlFrameSource::peekElapsed(int ahead, int& elapsedMs) const {
  const std::vector<std::int32_t>& delays = reader->group().delays;
  const std::size_t index = static_cast<std::size_t>(frameInGroup) + static_cast<std::size_t>(ahead);
  if (ahead < 0 || index >= delays.size()) return false;
  elapsedMs = delays[index] < 0 ? 0 : delays[index];
  return true;
}

long long VrlFrameSource::skipAhead(long long nowMs, long long untilMs, long long& frames) {
  frames = 0;
  long long skippedMs = 0;
  const GroupInfo& group = reader->group();
  if (frameInGroup < group.frameCount) return 0;
  std::uint64_t offset = group.fileOffset + GroupHeaderFixedBytes + 4ull * group.frameCount + group.compressedSize;
  // A group can go unread when the first frame of the group after it
  // appears at untilMs or sooner: none of its frames is on show then.
  GroupTiming timing;
  GroupTiming after;
  std::uint64_t next = 0;
  std::uint64_t unused = 0;
  while (readTiming(*headers, offset, timing, next) && readTiming(*headers, next, after, unused) &&
         nowMs + skippedMs + timing.totalMs + after.firstMs <= untilMs && reader->skipGroup()) {
    skippedMs += timing.totalMs;
    frames += timing.frames;
    frameInGroup = timing.frames;
    offset = next;
  }
  return skippedMs;
}

void VrlFrameSource::limitTo(const FrameRegion& wanted) {
  limited = wanted.x >= 0 && wanted.y >= 0 && wanted.width >= 1 && wanted.height >= 1 &&
            static_cast<long long>(wanted.x) + wanted.width <= frameWidth &&
            static_cast<long long>(wanted.y) + wanted.height <= frameHeight;
  region = wanted;
}

}  // namespace vistrel::convert
