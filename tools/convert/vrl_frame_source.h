// Capture stream input: the frames of a .vrl file with the delays recorded
// with them.
#pragma once

#include <memory>
#include <string>

#include "capture_stream/capture_stream_reader.h"
#include "tools/convert/frame_source.h"

namespace vistrel::convert {

// What a group header says of its frames' times (negative delays count as
// none).
struct GroupTiming {
  int frames = 0;
  long long firstMs = 0;
  long long totalMs = 0;
};

class VrlFrameSource final : public FrameSource {
 public:
  // Reads the first group of the .vrl at path (UTF-8) to learn the frame
  // size. Null, with the reason in problem, when the file cannot be opened,
  // holds no complete group or has frames larger than a bitmap can be;
  // frames that large are refused before anything is inflated.
  static std::unique_ptr<VrlFrameSource> open(const std::string& path, std::string& problem);

  int width() const override { return frameWidth; }
  int height() const override { return frameHeight; }
  // elapsedMs is the delay stored with the frame (negative ones count as 0).
  // A damaged file gives every frame of its complete groups, then Truncated
  // (cut short) or Failed (corrupt); stopMessage says where and why.
  FrameRead next(PixelBitmap& frame, long long& elapsedMs) override;
  // The frame is rebuilt from its tiles, which the frames after it need,
  // but not widened into the bitmap.
  FrameRead skip(PixelBitmap& frame, long long& elapsedMs) override;
  // Known for the frames left in the group being read.
  bool peekElapsed(int ahead, int& elapsedMs) const override;
  // Only the region's pixels are widened.
  void limitTo(const FrameRegion& region) override;
  // The stream records no time for its last frame: a recording ends as its
  // last frame appears (the recorder gives the last picture once more at
  // the end), so the timeline is the sum of the delays.
  long long lastFrameMs() const override { return 0; }

  std::string stopMessage() const override { return reader->stopMessage(); }
  // The sum of the delays in the group headers, up to the first group the
  // file does not hold whole or whose header is not one.
  long long durationMs() const override;
  // Passes over whole groups, unread, between two groups; the headers ahead
  // are read through headers, the reader's own file opened once more.
  long long skipAhead(long long nowMs, long long untilMs, long long& frames) override;
  VrlFrameSource(std::unique_ptr<CaptureStreamReader> reader, std::unique_ptr<ByteSource> headers);

 private:
  FrameRead advance(long long& elapsedMs, const unsigned char*& pixels);

  std::unique_ptr<CaptureStreamReader> reader;
  std::unique_ptr<ByteSource> headers;
  int frameInGroup = 0;
  int frameWidth = 0;
  int frameHeight = 0;
  PixelFormat pixelFormat = PixelFormat::Rgb16;
  mutable long long headerDurationMs = -1;  // walked on first use
  bool limited = false;
  FrameRegion region;
};

}  // namespace vistrel::convert
