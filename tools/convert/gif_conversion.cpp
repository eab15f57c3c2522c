// The GIF sink: every frame goes through addGifFrame, exactly as captured
// frames do in the recorder: compared under the mask with the picture as
// last written, unchanged frames only lengthening the pending frame, and
// each change flushing the pending frame with the time it was on show.
#include "tools/convert/gif_conversion.h"

#include <cerrno>

#include "gif/gif_output.h"

namespace vistrel::convert {
namespace {

// The most time handed to the pending frame at once; a longer time goes on
// in one-pixel frames that repeat what is on show.
constexpr long long LongestStepMs = 1000000000;

class GifFrameSink final : public FrameSink {
 public:
  GifFrameSink(std::unique_ptr<GifOutput> openOutput, const std::string& outputName)
      : output(std::move(openOutput)), name(outputName) {}

  void addFrame(const PixelBitmap& frame, long long elapsedMs) override {
    errno = 0;
    while (elapsedMs > LongestStepMs && output->previous) {
      lengthenPending(*output, static_cast<int>(LongestStepMs));
      elapsedMs -= LongestStepMs;
      output->pendRepeat(DiffRect{0, 0, 1, 1});
    }
    addGifFrame(*output, frame, static_cast<int>(elapsedMs));
    noteFailure();
  }

  std::string finish(long long, long long lastFrameMs) override {
    errno = 0;
    while (lastFrameMs > LongestStepMs) {
      lengthenPending(*output, static_cast<int>(LongestStepMs));
      lastFrameMs -= LongestStepMs;
      output->pendRepeat(DiffRect{0, 0, 1, 1});
    }
    lengthenPending(*output, static_cast<int>(lastFrameMs));
    const bool closed = output->close();
    if (closed && failureCode == 0) return {};
    if (failureCode == 0) failureCode = static_cast<std::uint32_t>(errno);
    return writeFailure(name, failureCode);
  }

  std::string discard() override {
    output->close();
    return notWritten(name);
  }

  std::uint64_t bytesSoFar() const override { return output->bytesWritten(); }

 private:
  // The system's reason is kept from the first write that failed.
  void noteFailure() {
    if (failureCode == 0 && output->writeFailed()) failureCode = static_cast<std::uint32_t>(errno);
  }

  std::unique_ptr<GifOutput> output;
  std::string name;
  std::uint32_t failureCode = 0;
};

}  // namespace

std::unique_ptr<FrameSink> createGifSink(const std::string& path, const std::string& name, int width, int height,
                                         const GifConversionOptions& options, std::string& problem) {
  // A loop count of N plays N times more than once: the writer takes the
  // number of plays.
  const int plays = options.repeatCount == 0 ? 0 : options.repeatCount + 1;
  std::unique_ptr<GifOutput> output = openGifOutput(
      path.c_str(), width, height, options.transparency ? GifTransparencyOn : GifTransparencyOff, plays, &problem);
  if (!output) {
    if (problem.empty()) problem = "the file could not be created";
    return nullptr;
  }
  if (options.colours < 256) limitGifColours(*output->writer, options.colours);
  return std::make_unique<GifFrameSink>(std::move(output), name);
}

}  // namespace vistrel::convert
