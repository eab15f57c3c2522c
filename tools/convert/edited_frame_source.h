// The editing stage between a frame source and any sink: a FrameSource that
// reads another and gives the frames the editing options keep, with the
// times they get, cropped.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "raster/memory_bitmap.h"
#include "tools/convert/edit_options.h"
#include "tools/convert/frame_source.h"
#include "tools/convert/timeline_editor.h"

namespace vistrel::convert {

class EditedFrameSource final : public FrameSource {
 public:
  // The options must have passed checkEditOptions for the input's size.
  // Null, with the reason in problem, when memory for the frames it holds
  // cannot be had.
  static std::unique_ptr<EditedFrameSource> open(std::unique_ptr<FrameSource> input, const EditOptions& options,
                                                 std::string& problem);

  int width() const override { return outputWidth; }
  int height() const override { return outputHeight; }
  // Answers Refused when the input turns out shorter than the cut times
  // (known only at its end when its duration was not known before).
  FrameRead next(PixelBitmap& frame, long long& elapsedMs) override;
  long long lastFrameMs() const override { return editor.lastFrameMs(); }
  std::string stopMessage() const override;

  EditedFrameSource(std::unique_ptr<FrameSource> input, const EditOptions& options);

 private:
  // Reads input frames until an output frame is decided or the input ends.
  void readAhead();
  // True when the input's next frame is surely not shown: a frame after it
  // is on show at --from already. Its pixels are not asked for.
  bool nextIsPassedOver() const;

  std::unique_ptr<FrameSource> input;
  EditOptions options;
  TimelineEditor editor;
  int outputWidth = 0;
  int outputHeight = 0;
  // The last input frames read, input frame n in slot n % HeldFrames: every
  // frame the editor decides on is among them.
  static constexpr int HeldFrames = 3;
  std::unique_ptr<MemoryBitmap> held[HeldFrames];
  long long framesRead = 0;
  std::vector<EditedFrame> decided;
  std::size_t nextDecided = 0;
  bool inputOver = false;
  FrameRead inputStop = FrameRead::End;
};

}  // namespace vistrel::convert
