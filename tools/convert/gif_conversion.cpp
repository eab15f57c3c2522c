// convertToGif: every frame goes through addGifFrame, exactly as captured
// frames do in the recorder: compared under the mask with the picture as
// last written, unchanged frames only lengthening the pending frame, and
// each change flushing the pending frame with the time it was on show.
#include "tools/convert/gif_conversion.h"

#include <cstdio>

#include "gif/gif_output.h"
#include "raster/memory_bitmap.h"

namespace vistrel::convert {

int convertToGif(FrameSource& source, const std::string& outputPath, const GifConversionOptions& options) {
  std::unique_ptr<GifOutput> output =
      openGifOutput(outputPath.c_str(), source.width(), source.height(),
                    options.transparency ? GifTransparencyOn : GifTransparencyOff, options.repeatCount);
  if (!output) {
    std::fprintf(stderr, "vistrel-convert: cannot create %s\n", outputPath.c_str());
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
    addGifFrame(*output, frame, elapsedMs);
    ++frames;
  }
  if (frames > 0) lengthenPending(*output, source.lastFrameMs());
  const bool written = output->close();

  if (read == FrameRead::Failed) {
    std::fprintf(stderr, "vistrel-convert: cannot read the input after %lld frames\n", frames);
    return 1;
  }
  if (read == FrameRead::Truncated) {
    std::fprintf(stderr, "vistrel-convert: the input ends inside frame %lld; %lld whole frames written\n", frames + 1,
                 frames);
    return 1;
  }
  if (!written) {
    std::fprintf(stderr, "vistrel-convert: writing %s failed; the file is incomplete\n", outputPath.c_str());
    return 1;
  }
  if (frames == 0) {
    std::fprintf(stderr, "vistrel-convert: the input holds no frame\n");
    return 1;
  }
  return 0;
}

}  // namespace vistrel::convert
