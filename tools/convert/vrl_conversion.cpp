// convertToVrl: every frame goes to CaptureStreamWriter::addFrame as the
// recorder's frames do; the file is complete only when the writer says the
// stream reached the disk intact.
#include "tools/convert/vrl_conversion.h"

#include <cstdio>

#include "capture_stream/capture_stream_writer.h"
#include "raster/memory_bitmap.h"

namespace vistrel::convert {

int convertToVrl(FrameSource& source, const std::string& outputPath) {
  CaptureStreamParameters parameters;
  parameters.width = source.width();
  parameters.height = source.height();
  auto writer = CaptureStreamWriter::create(outputPath, parameters);
  if (!writer->isIntact()) {
    std::fprintf(stderr, "vistrel-convert: cannot write %s: %s\n", outputPath.c_str(),
                 writer->describeDamage().c_str());
    return 1;
  }
  MemoryBitmap frame(source.width(), source.height(), 4);
  if (!hasPixels(&frame)) {
    std::fprintf(stderr, "vistrel-convert: not enough memory for %d x %d frames\n", source.width(), source.height());
    return 1;
  }
  long long frames = 0;
  int elapsedMs = 0;
  FrameRead read;
  while ((read = source.next(frame, elapsedMs)) == FrameRead::Frame) {
    writer->addFrame(&frame, elapsedMs);
    ++frames;
  }
  const bool intact = writer->finish();
  if (read == FrameRead::Failed || read == FrameRead::Truncated) {
    std::fprintf(stderr, "vistrel-convert: the input is %s after %lld frames; those frames were written\n",
                 read == FrameRead::Failed ? "unreadable" : "cut short", frames);
    return 1;
  }
  if (!intact) {
    std::fprintf(stderr, "vistrel-convert: %s is incomplete: %s\n", outputPath.c_str(),
                 writer->describeDamage().c_str());
    return 1;
  }
  if (frames == 0) {
    std::fprintf(stderr, "vistrel-convert: the input holds no frame\n");
    return 1;
  }
  return 0;
}

}  // namespace vistrel::convert
