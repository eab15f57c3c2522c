// The capture stream sink: every frame goes to CaptureStreamWriter::addFrame
// as the recorder's frames do; the file is complete only when the writer says
// the stream reached the disk intact.
#include "tools/convert/vrl_conversion.h"

#include <climits>
#include <cstring>

#include "capture_stream/capture_stream_writer.h"
#include "raster/memory_bitmap.h"

namespace vistrel::convert {
namespace {

class VrlFrameSink final : public FrameSink {
 public:
  VrlFrameSink(std::unique_ptr<CaptureStreamWriter> openWriter, const std::string& outputName, int width, int height)
      : writer(std::move(openWriter)), name(outputName), last(width, height, 4) {}

  void addFrame(const PixelBitmap& frame, long long elapsedMs) override {
    // A delay is 32 bits: a longer time goes on in copies of the picture
    // on show.
    while (elapsedMs > INT_MAX && held) {
      writer->addFrame(&last, INT_MAX);
      elapsedMs -= INT_MAX;
    }
    writer->addFrame(&frame, static_cast<int>(elapsedMs < INT_MAX ? elapsedMs : INT_MAX));
    if (hasPixels(&last)) {
      const std::size_t rowBytes = static_cast<std::size_t>(frame.getWidth()) * sizeof(Pixel);
      for (int y = 0; y < frame.getHeight(); ++y) std::memcpy(rowAddress(last, y), rowAddress(frame, y), rowBytes);
      held = true;
    }
  }

  // The stream records no time for its last frame, so a last frame that
  // stays on show ends with its picture once more at the end, as the
  // recorder ends a recording.
  std::string finish(long long, long long lastFrameMs) override {
    if (lastFrameMs > 0 && held) addFrame(last, lastFrameMs);
    if (lastFrameMs > 0 && !held) return "not enough memory to end " + name + " at its time";
    std::string problem;
    if (!writer->finish()) {
      problem = writer->damage() == StreamDamage::WriteFailed
                    ? writeFailure(name, writer->sinkHealth().firstFailure.systemCode)
                    : name + " is incomplete: " + writer->describeDamage();
    }
    // Closed, so that the file can take its place (Windows renames no file
    // that is still open).
    writer.reset();
    return problem;
  }

  // The writer goes first: Windows removes no file that is still open.
  std::string discard() override {
    writer.reset();
    return notWritten(name);
  }

  bool showsFirstFrameFromStart() const override { return false; }
  std::uint64_t bytesSoFar() const override { return writer ? writer->outputBytes() : 0; }

 private:
  std::unique_ptr<CaptureStreamWriter> writer;
  std::string name;
  MemoryBitmap last;  // the picture on show
  bool held = false;
};

}  // namespace

std::unique_ptr<FrameSink> createVrlSink(const std::string& path, const std::string& name, int width, int height,
                                         PixelFormat format,
                                         std::string& problem) {
  CaptureStreamParameters parameters;
  parameters.width = width;
  parameters.height = height;
  parameters.pixelFormat = format;
  auto writer = CaptureStreamWriter::create(path, parameters);
  if (!writer->isIntact()) {
    problem = writer->describeDamage();
    return nullptr;
  }
  return std::make_unique<VrlFrameSink>(std::move(writer), name, width, height);
}

}  // namespace vistrel::convert
