// EditedFrameSource: input frames are read into a ring of three bitmaps, the
// editor decides from their times which of them the output shows, and each
// output frame is copied, cropped, into the caller's bitmap. Reading stops
// once the input past --to no longer matters.
#include "tools/convert/edited_frame_source.h"

#include <cstring>

namespace vistrel::convert {

std::unique_ptr<EditedFrameSource> EditedFrameSource::open(std::unique_ptr<FrameSource> input,
                                                           const EditOptions& options, std::string& problem) {
  auto source = std::make_unique<EditedFrameSource>(std::move(input), options);
  for (const auto& bitmap : source->held) {
    if (!hasPixels(bitmap.get())) {
      problem = "not enough memory for " + std::to_string(source->input->width()) + " x " +
                std::to_string(source->input->height()) + " frames";
      return nullptr;
    }
  }
  return source;
}

EditedFrameSource::EditedFrameSource(std::unique_ptr<FrameSource> source, const EditOptions& editOptions)
    : input(std::move(source)), options(editOptions), editor(editOptions) {
  outputWidth = options.hasCrop ? options.crop.width : input->width();
  outputHeight = options.hasCrop ? options.crop.height : input->height();
  for (auto& bitmap : held) bitmap = std::make_unique<MemoryBitmap>(input->width(), input->height(), 4);
  if (options.hasCrop) input->limitTo({options.crop.x, options.crop.y, options.crop.width, options.crop.height});
}

bool EditedFrameSource::nextIsPassedOver() const {
  // A frame is on show at --from only if the frame after it comes later.
  int own = 0;
  int after = 0;
  return options.hasFrom && options.fromMs > 0 && input->peekElapsed(0, own) && input->peekElapsed(1, after) &&
         editor.inputTimeMs() + own + after <= options.fromMs;
}

void EditedFrameSource::readAhead() {
  while (nextDecided == decided.size() && !inputOver) {
    decided.clear();
    nextDecided = 0;
    if (!editor.wantsMore() || editor.refused()) {
      inputOver = true;
      inputStop = FrameRead::End;
      editor.finish(input->lastFrameMs(), false, decided);
      break;
    }
    if (options.hasFrom && options.fromMs > 0) {
      // Whole stretches before --from count as one frame, which the frame
      // after them replaces as the one on show there.
      long long skipped = 0;
      const long long skippedMs = input->skipAhead(editor.inputTimeMs(), options.fromMs, skipped);
      if (skipped > 0) {
        editor.add(framesRead, skippedMs, decided);
        framesRead += skipped;
        continue;
      }
    }
    long long elapsedMs = 0;
    PixelBitmap& slot = *held[framesRead % HeldFrames];
    const FrameRead read = nextIsPassedOver() ? input->skip(slot, elapsedMs) : input->next(slot, elapsedMs);
    if (read != FrameRead::Frame) {
      inputOver = true;
      inputStop = read;
      editor.finish(input->lastFrameMs(), read != FrameRead::End, decided);
      break;
    }
    editor.add(framesRead++, elapsedMs, decided);
  }
}

FrameRead EditedFrameSource::next(PixelBitmap& frame, long long& elapsedMs) {
  readAhead();
  if (editor.refused()) return FrameRead::Refused;
  if (nextDecided == decided.size()) return inputStop;
  const EditedFrame& decision = decided[nextDecided++];
  // The editor never looks further back than the ring holds.
  if (decision.input < framesRead - HeldFrames || decision.input >= framesRead) return FrameRead::Failed;
  const PixelBitmap& source = *held[decision.input % HeldFrames];
  const int left = options.hasCrop ? options.crop.x : 0;
  const int top = options.hasCrop ? options.crop.y : 0;
  const std::size_t rowBytes = static_cast<std::size_t>(outputWidth) * sizeof(Pixel);
  for (int y = 0; y < outputHeight; ++y)
    std::memcpy(rowAddress(frame, y), rowAddress(source, top + y) + left, rowBytes);
  elapsedMs = decision.elapsedMs;
  return FrameRead::Frame;
}

std::string EditedFrameSource::stopMessage() const {
  if (editor.refused()) return editor.refusalMessage();
  return input->stopMessage();
}

}  // namespace vistrel::convert
