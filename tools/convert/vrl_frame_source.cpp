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
// can be checked before anything is converted, at the cost of one small
// read per group; stops at the first group the file does not hold whole or
// whose header is not one.
std::vector<VrlFrameSource::GroupTiming> timingsInHeaders(const std::string& path) {
  std::vector<VrlFrameSource::GroupTiming> timings;
  auto source = openFileSource(path);
  if (!source) return timings;
  std::uint64_t offset = 0;
  unsigned char fixed[GroupHeaderFixedBytes];
  std::vector<unsigned char> delays;
  while (source->read(offset, fixed, sizeof fixed)) {
    const std::uint32_t frames = wordAt(fixed + 24);
    if (wordAt(fixed) != GroupMagic || frames < 1 || frames > MaxFramesPerGroup) break;
    delays.resize(4 * static_cast<std::size_t>(frames));
    const std::uint64_t end = offset + sizeof fixed + delays.size() + wordAt(fixed + 28);
    if (end > source->size() || !source->read(offset + sizeof fixed, delays.data(), delays.size())) break;
    VrlFrameSource::GroupTiming timing;
    timing.frames = static_cast<int>(frames);
    for (std::uint32_t f = 0; f < frames; ++f) {
      const auto delay = static_cast<std::int32_t>(wordAt(delays.data() + 4 * f));
      const long long ms = delay > 0 ? delay : 0;
      if (f == 0) timing.firstMs = ms;
      timing.totalMs += ms;
    }
    timings.push_back(timing);
    offset = end;
  }
  return timings;
}

}  // namespace

std::unique_ptr<VrlFrameSource> VrlFrameSource::open(const std::string& path, std::string& problem) {
  auto reader = CaptureStreamReader::open(path);
  if (!reader->nextGroup()) {
    problem = reader->stop() == ReadStop::End ? "the stream holds no frame" : reader->stopMessage();
    return nullptr;
  }
  return std::make_unique<VrlFrameSource>(std::move(reader), timingsInHeaders(path));
}

VrlFrameSource::VrlFrameSource(std::unique_ptr<CaptureStreamReader> openReader, std::vector<GroupTiming> timings)
    : reader(std::move(openReader)),
      frameWidth(reader->group().width),
      frameHeight(reader->group().height),
      groupTimings(std::move(timings)) {
  headerDurationMs = 0;
  for (const GroupTiming& timing : groupTimings) headerDurationMs += timing.totalMs;
}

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

long long VrlFrameSource::skipAhead(long long nowMs, long long untilMs, long long& frames) {
  frames = 0;
  long long skippedMs = 0;
  if (frameInGroup < reader->group().frameCount) return 0;
  // A group can go unread when the first frame of the group after it
  // appears at untilMs or sooner: none of its frames is on show then.
  for (std::size_t next = static_cast<std::size_t>(reader->group().index) + 1; next + 1 < groupTimings.size();
       ++next) {
    const GroupTiming& timing = groupTimings[next];
    if (nowMs + skippedMs + timing.totalMs + groupTimings[next + 1].firstMs > untilMs) break;
    if (!reader->skipGroup()) break;
    skippedMs += timing.totalMs;
    frames += timing.frames;
    frameInGroup = timing.frames;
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
