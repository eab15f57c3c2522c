// The frame loop shared by every conversion. A damaged input still gives its
// whole frames to the output before the loop reports it, so a cut recording
// converts as far as it goes; the exit status is non-zero all the same. A
// conversion that got no frame at all leaves no output behind.
#include "tools/convert/frame_sink.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "raster/memory_bitmap.h"

namespace vistrel::convert {

std::string removeOutputFile(const std::string& path) {
  std::error_code error;
  // The path is UTF-8 on every system, as the converter's arguments are.
  std::filesystem::remove(std::filesystem::u8path(path), error);
  if (error) return path + " could not be removed (" + error.message() + ")";
  return path + " was removed";
}

int convertFrames(FrameSource& source, FrameSink& sink, const std::string& inputName) {
  MemoryBitmap frame(source.width(), source.height(), 4);
  if (!hasPixels(&frame)) {
    std::fprintf(stderr, "vistrel-convert: not enough memory for %d x %d frames; %s\n", source.width(), source.height(),
                 sink.discard().c_str());
    return 1;
  }
  long long frames = 0;
  int elapsedMs = 0;
  FrameRead read;
  while ((read = source.next(frame, elapsedMs)) == FrameRead::Frame) {
    sink.addFrame(frame, elapsedMs);
    ++frames;
  }
  if (read == FrameRead::Refused) {
    // A misfit found only at the input's end is the same usage error as one
    // found before converting, and leaves nothing behind either.
    const std::string removal = sink.discard();
    std::fprintf(stderr, "vistrel-convert: %s: %s; %s\n", inputName.c_str(), source.stopMessage().c_str(),
                 removal.c_str());
    return 2;
  }
  if (frames == 0) {
    const std::string removal = sink.discard();
    if (read == FrameRead::End) {
      std::fprintf(stderr, "vistrel-convert: %s holds no frame; %s\n", inputName.c_str(), removal.c_str());
    } else {
      std::fprintf(stderr, "vistrel-convert: %s: %s; no frame was converted, so %s\n", inputName.c_str(),
                   source.stopMessage().c_str(), removal.c_str());
    }
    return 1;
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
  return 0;
}

}  // namespace vistrel::convert
