// The GIF sink: every frame goes through addGifFrame, exactly as captured
// frames do in the recorder: compared under the mask with the picture as
// last written, unchanged frames only lengthening the pending frame, and
// each change flushing the pending frame with the time it was on show.
#include "tools/convert/gif_conversion.h"

#include "gif/gif_output.h"

namespace vistrel::convert {
namespace {

class GifFrameSink final : public FrameSink {
 public:
  GifFrameSink(std::unique_ptr<GifOutput> openOutput, const std::string& path)
      : output(std::move(openOutput)), outputPath(path) {}

  void addFrame(const PixelBitmap& frame, int elapsedMs) override { addGifFrame(*output, frame, elapsedMs); }

  std::string finish(long long frames, int lastFrameMs) override {
    if (frames > 0) lengthenPending(*output, lastFrameMs);
    if (output->close()) return {};
    return "writing " + outputPath + " failed; the file is incomplete";
  }

  std::string discard() override {
    output->close();
    return removeOutputFile(outputPath);
  }

 private:
  std::unique_ptr<GifOutput> output;
  std::string outputPath;
};

}  // namespace

std::unique_ptr<FrameSink> createGifSink(const std::string& outputPath, int width, int height,
                                         const GifConversionOptions& options, std::string& problem) {
  std::unique_ptr<GifOutput> output =
      openGifOutput(outputPath.c_str(), width, height, options.transparency ? GifTransparencyOn : GifTransparencyOff,
                    options.repeatCount);
  if (!output) {
    problem = "the file could not be created";
    return nullptr;
  }
  return std::make_unique<GifFrameSink>(std::move(output), outputPath);
}

}  // namespace vistrel::convert
