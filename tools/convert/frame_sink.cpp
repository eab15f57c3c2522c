// The frame loop shared by every conversion. A damaged input still gives its
// whole frames to the output before the loop reports it, so a cut recording
// converts as far as it goes; the exit status is non-zero all the same.
#include "tools/convert/frame_sink.h"

#include <cstdio>

#include "raster/memory_bitmap.h"

namespace vistrel::convert {

int convertFrames(FrameSource& source, FrameSink& sink, const std::string& inputName) {
  MemoryBitmap frame(source.width(), source.height(), 4);
  if (!hasPixels(&frame)) {
    std::fprintf(stderr, "vistrel-convert: not enough memory for %d x %d frames\n", source.width(), source.height());
    return 1;
  }
  long long frames = 0;
  int elapsedMs = 0;
  FrameRead read;
  while ((read = source.next(frame, elapsedMs)) == FrameRead::Frame) {
    sink.addFrame(frame, elapsedMs);
    ++frames;
  }
  const std::string outputProblem = sink.finish(frames, source.lastFrameMs());

  if (read != FrameRead::End) {
    if (outputProblem.empty()) {
      std::fprintf(stderr, "vistrel-convert: %s: %s; %lld whole frame%s written\n", inputName.c_str(),
                   source.stopMessage().c_str(), frames, frames == 1 ? "" : "s");
    } else {
      std::fprintf(stderr, "vistrel-convert: %s: %s; and %s\n", inputName.c_str(), source.stopMessage().c_str(),
                   outputProblem.c_str());
    }
    return 1;
  }
  if (!outputProblem.empty()) {
    std::fprintf(stderr, "vistrel-convert: %s\n", outputProblem.c_str());
    return 1;
  }
  if (frames == 0) {
    std::fprintf(stderr, "vistrel-convert: %s holds no frame\n", inputName.c_str());
    return 1;
  }
  return 0;
}

}  // namespace vistrel::convert
