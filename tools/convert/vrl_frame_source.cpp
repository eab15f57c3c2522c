// VrlFrameSource: walks the reader group by group and widens each stored
// frame to 32-bit pixels; the first group is read at opening so that the
// frame size is known before any output is created.
#include "tools/convert/vrl_frame_source.h"

namespace vistrel::convert {

std::unique_ptr<VrlFrameSource> VrlFrameSource::open(const std::string& path, std::string& problem) {
  auto reader = CaptureStreamReader::open(path);
  if (!reader->nextGroup()) {
    problem = reader->stop() == ReadStop::End ? "the stream holds no frame" : reader->stopMessage();
    return nullptr;
  }
  return std::make_unique<VrlFrameSource>(std::move(reader));
}

VrlFrameSource::VrlFrameSource(std::unique_ptr<CaptureStreamReader> openReader)
    : reader(std::move(openReader)), frameWidth(reader->group().width), frameHeight(reader->group().height) {}

FrameRead VrlFrameSource::next(PixelBitmap& frame, int& elapsedMs) {
  const StoredPixel* pixels = reader->nextFrame();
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
  expandStoredFrame(pixels, frameWidth, frameHeight, frame);
  return FrameRead::Frame;
}

}  // namespace vistrel::convert
