// Where the converter's frames go: one interface for every output format,
// and the frame loop that joins a source to a sink.
#pragma once

#include <string>

#include "raster/pixel_bitmap.h"
#include "tools/convert/frame_source.h"

namespace vistrel::convert {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Takes the next frame. elapsedMs is how long the frame before it stayed
  // on show. frame is overwritten by the next read once this returns.
  virtual void addFrame(const PixelBitmap& frame, int elapsedMs) = 0;
  // Completes the output after the last of frames frames, which stays on
  // show for lastFrameMs. Also called when the input stopped early, so that
  // the frames before the damage are kept. Answers an empty string when the
  // output is whole, else what is wrong with it.
  virtual std::string finish(long long frames, int lastFrameMs) = 0;
  // Instead of finish, when no frame was taken: closes the output and
  // removes the file it created, which would hold no picture. Answers what
  // happened to the file, for people ("out.gif was removed").
  virtual std::string discard() = 0;
};

// Removes the file at path (UTF-8), answering a sentence on what became of
// it for the converter's message.
std::string removeOutputFile(const std::string& path);

// Reads every frame of source into one bitmap and hands each to sink, then
// finishes sink. Answers the process exit status (0 on success) after
// printing at most one message on standard error; inputName names the input
// in it.
int convertFrames(FrameSource& source, FrameSink& sink, const std::string& inputName);

}  // namespace vistrel::convert
