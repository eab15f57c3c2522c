// Where the converter's frames come from: one interface for every input
// format.
#pragma once

#include <string>

#include "raster/pixel_bitmap.h"

namespace vistrel::convert {

enum class FrameRead {
  Frame,      // a whole frame was read
  End,        // the input ended cleanly between frames
  Truncated,  // the input ended inside a frame
  Failed,     // the input could not be read
  Refused,    // the input does not fit the editing options; nothing may be kept
};

// A rectangle of the frames.
struct FrameRegion {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Reads the next frame into frame, which has the source's size.
  // elapsedMs receives the time from the previous frame to this one (how
  // long the previous frame stayed on show).
  virtual FrameRead next(PixelBitmap& frame, long long& elapsedMs) = 0;
  // As next, for a frame the output will not show: its pixels need not be
  // given (frame may be left as it was), which some inputs save work on.
  virtual FrameRead skip(PixelBitmap& frame, long long& elapsedMs) { return next(frame, elapsedMs); }
  // The elapsed time next would give ahead frames from now (0: the very next
  // frame), when the input knows it without reading; false when it does not.
  virtual bool peekElapsed(int /*ahead*/, int& /*elapsedMs*/) const { return false; }
  // Passes over, unread, frames that each have a frame after them appearing
  // at untilMs or sooner (the next frame appears its delay after nowMs), as
  // far as the input can do so cheaply. Answers the time they took, and
  // their number in frames (0 when none were passed over).
  virtual long long skipAhead(long long /*nowMs*/, long long /*untilMs*/, long long& frames) {
    frames = 0;
    return 0;
  }
  // From now on only region of each frame is wanted; the pixels outside it
  // may be left as they were. region lies inside the frame.
  virtual void limitTo(const FrameRegion& /*region*/) {}
  // How long the last frame stays on show; 0 when the output ends as the
  // last frame appears (a stream, and an edit that cut the end, give the
  // last picture again at the end).
  virtual long long lastFrameMs() const = 0;
  // The sum of the elapsed times of every frame, when the input can tell it
  // before it is read; -1 when it cannot.
  virtual long long durationMs() const { return -1; }
  // Where and why the input stopped, once next has answered Truncated,
  // Failed or Refused.
  virtual std::string stopMessage() const = 0;
};

}  // namespace vistrel::convert
