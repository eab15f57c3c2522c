// Raw input: 32-bit frames (bytes blue, green, red, alpha; top row first),
// one after another, each shown for the same time: the first from the
// start, the last for its own time after it appears.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/convert/frame_source.h"

namespace vistrel::convert {

class RawFrameSource final : public FrameSource {
 public:
  // path (UTF-8) "-" reads standard input. Null, with the reason in problem,
  // when the file cannot be opened.
  static std::unique_ptr<RawFrameSource> open(const std::string& path, int width, int height, int frameMs,
                                              std::string& problem);
  ~RawFrameSource() override;
  RawFrameSource(const RawFrameSource&) = delete;
  RawFrameSource& operator=(const RawFrameSource&) = delete;

  int width() const override { return frameWidth; }
  int height() const override { return frameHeight; }
  FrameRead next(PixelBitmap& frame, long long& elapsedMs) override;
  // Every frame after the first comes the same time after the one before
  // (whether there is one is another matter).
  bool peekElapsed(int ahead, int& elapsedMs) const override {
    elapsedMs = framesRead + ahead == 0 ? 0 : frameMs;
    return true;
  }
  long long lastFrameMs() const override { return frameMs; }
  std::string stopMessage() const override { return stop; }
  // For a file, its whole frames times the frame time; standard input
  // cannot tell.
  long long durationMs() const override { return knownDurationMs; }

 private:
  RawFrameSource(std::FILE* input, bool owned, int width, int height, int frameMs);

  std::FILE* input;
  bool ownsInput;
  int frameWidth;
  int frameHeight;
  int frameMs;
  long long framesRead = 0;
  bool littleEndian;
  // One row of file bytes, needed only where they must be reordered into
  // Pixel words (big-endian hosts).
  std::vector<unsigned char> rowBytes;
  std::string stop;
  long long knownDurationMs = -1;
};

}  // namespace vistrel::convert
