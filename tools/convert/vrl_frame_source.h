// Capture stream input: the frames of a .vrl file with the delays recorded
// with them.
#pragma once

#include <memory>
#include <string>

#include "capture_stream/capture_stream_reader.h"
#include "tools/convert/frame_source.h"

namespace vistrel::convert {

// The frames of the .vrl at path, or null after telling the user on standard
// error why there are none.
std::unique_ptr<FrameSource> openVrlFrameSource(const std::string& path);

class VrlFrameSource final : public FrameSource {
 public:
  // Reads the first group to learn the frame size. Null, with the reason in
  // problem, when the file cannot be opened or holds no complete group.
  static std::unique_ptr<VrlFrameSource> open(const std::string& path, std::string& problem);

  int width() const override { return reader->group().width; }
  int height() const override { return reader->group().height; }
  // elapsedMs is the delay stored with the frame (negative ones count as 0).
  // A damaged file gives every frame of its complete groups, then Truncated
  // (cut short) or Failed (corrupt), after saying on standard error where and
  // why the stream stopped.
  FrameRead next(PixelBitmap& frame, int& elapsedMs) override;
  // The stream does not record how long the last frame stays; it is shown as
  // long as the time before it.
  int lastFrameMs() const override { return lastDelayMs; }

  const std::string& stopMessage() const { return reader->stopMessage(); }
  const CaptureStreamReader& streamReader() const { return *reader; }
  explicit VrlFrameSource(std::unique_ptr<CaptureStreamReader> reader);

 private:
  std::unique_ptr<CaptureStreamReader> reader;
  int frameInGroup = 0;
  int frameWidth = 0;
  int frameHeight = 0;
  int lastDelayMs = 0;
};

}  // namespace vistrel::convert
