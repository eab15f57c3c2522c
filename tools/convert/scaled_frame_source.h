// A FrameSource that shrinks another's frames: each output pixel is the
// mean of the input pixels its area covers, so that text thins out
// instead of breaking up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "raster/memory_bitmap.h"
#include "tools/convert/frame_source.h"

namespace vistrel::convert {

class ScaledFrameSource final : public FrameSource {
 public:
  // percent (1 to 100) of the input's width and height, at least one pixel.
  // Null, with the reason in problem, when memory for a frame is lacking.
  static std::unique_ptr<FrameSource> open(std::unique_ptr<FrameSource> input, int percent, std::string& problem);

  int width() const override { return outputWidth; }
  int height() const override { return outputHeight; }
  FrameRead next(PixelBitmap& frame, long long& elapsedMs) override;
  long long lastFrameMs() const override { return input->lastFrameMs(); }
  long long durationMs() const override { return input->durationMs(); }
  std::string stopMessage() const override { return input->stopMessage(); }

  ScaledFrameSource(std::unique_ptr<FrameSource> input, int percent);

 private:
  std::unique_ptr<FrameSource> input;
  int outputWidth;
  int outputHeight;
  MemoryBitmap whole;  // the input frame
  // Output column x covers input columns columnStart[x] to
  // columnStart[x + 1] - 1; rows alike.
  std::vector<int> columnStart;
  std::vector<int> rowStart;
  std::vector<unsigned> sums;  // red, green, blue per output column
};

// The scaled size of a length at percent, at least 1.
int scaledLength(int length, int percent);

}  // namespace vistrel::convert
