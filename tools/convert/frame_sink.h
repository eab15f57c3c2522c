// Where the converter's frames go: one interface for every output format,
// and the frame loop that joins a source to a sink.
#pragma once

#include <cstdint>
#include <string>

#include "raster/pixel_bitmap.h"
#include "tools/convert/frame_source.h"

namespace vistrel::convert {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Takes the next frame. elapsedMs is how long the frame before it stayed
  // on show (for the first, the time before it appears). frame is
  // overwritten by the next read once this returns.
  virtual void addFrame(const PixelBitmap& frame, long long elapsedMs) = 0;
  // Completes the output after the last of frames frames, which stays on
  // show for lastFrameMs. Also called when the input stopped early, so that
  // the frames before the damage are kept. Answers an empty string when the
  // output is whole, else what is wrong with it.
  virtual std::string finish(long long frames, long long lastFrameMs) = 0;
  // Instead of finish, when the output is not to be kept: closes it.
  // Answers what became of it, for people ("out.gif was not written").
  virtual std::string discard() = 0;
  // Whether the output shows its first frame from its start (a video, a
  // GIF); then the frame loop gives it the first frame's own time (the time
  // before it appears) as the first frame's time on show. A stream keeps
  // that time as the first delay.
  virtual bool showsFirstFrameFromStart() const { return true; }
  // The bytes written so far, for the progress line.
  virtual std::uint64_t bytesSoFar() const { return 0; }
};

// The sentence for an output that was given up before it took the place
// of any file at its name.
std::string notWritten(const std::string& name);

// "writing NAME failed", with the system's reason for code when there is
// one (code 0: none known).
std::string writeFailure(const std::string& name, std::uint32_t code);

class ReplacingOutput;

// Reads every frame of source into one bitmap and hands each to sink, then
// finishes sink and, when the output is whole, puts it in place through
// output (null: the sink writes where it will stay). Answers the process
// exit status (0 on success) after printing at most one message on standard
// error; inputName names the input in it.
int convertFrames(FrameSource& source, FrameSink& sink, const std::string& inputName, ReplacingOutput* output);

}  // namespace vistrel::convert
