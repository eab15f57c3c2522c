// The capture stream sink: every frame goes to CaptureStreamWriter::addFrame
// as the recorder's frames do; the file is complete only when the writer says
// the stream reached the disk intact.
#include "tools/convert/vrl_conversion.h"

#include "capture_stream/capture_stream_writer.h"

namespace vistrel::convert {
namespace {

class VrlFrameSink final : public FrameSink {
 public:
  VrlFrameSink(std::unique_ptr<CaptureStreamWriter> openWriter, const std::string& path)
      : writer(std::move(openWriter)), outputPath(path) {}

  void addFrame(const PixelBitmap& frame, int elapsedMs) override { writer->addFrame(&frame, elapsedMs); }

  // The stream records no time for its last frame.
  std::string finish(long long, int) override {
    if (writer->finish()) return {};
    return outputPath + " is incomplete: " + writer->describeDamage();
  }

  // The writer goes first: Windows removes no file that is still open.
  std::string discard() override {
    writer.reset();
    return removeOutputFile(outputPath);
  }

 private:
  std::unique_ptr<CaptureStreamWriter> writer;
  std::string outputPath;
};

}  // namespace

std::unique_ptr<FrameSink> createVrlSink(const std::string& outputPath, int width, int height, PixelFormat format,
                                         std::string& problem) {
  CaptureStreamParameters parameters;
  parameters.width = width;
  parameters.height = height;
  parameters.pixelFormat = format;
  auto writer = CaptureStreamWriter::create(outputPath, parameters);
  if (!writer->isIntact()) {
    problem = writer->describeDamage();
    return nullptr;
  }
  return std::make_unique<VrlFrameSink>(std::move(writer), outputPath);
}

}  // namespace vistrel::convert
