// The timing half of editing: which input frames the output shows and after
// how long, worked out from the frames' times alone so that --info can
// report an edit without rebuilding a picture.
//
// The timeline is the sum of the delays: input frame i appears at t(i), the
// sum of the delays up to and including its own, and stays until the next
// frame appears. The last frame is shown for the input's last-frame time
// after it appears, where the timeline ends. The outputs show the first
// frame from the start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/convert/edit_options.h"

namespace vistrel::convert {

// One output frame: the input frame it shows, and the time from the output
// frame before it (for the first, from the start of the output).
struct EditedFrame {
  long long input = 0;
  long long elapsedMs = 0;
};

// Takes the input frames' delays in order and answers the output frames as
// soon as each is decided. An output frame refers to the input frame just
// read or one of the two before it.
//
// --from: the frame on show at that time starts the output with the time it
// still had (a start inside the lead-in before the first frame keeps what is
// left of the lead-in). --to: frames appearing at or after it are left out,
// and the last frame kept ends there: it is given again at the cut, so that
// every kind of output (a capture stream too, which stores no time for its
// last frame) keeps the cut's time; the output then has no last-frame time.
// A --to at the very end cuts nothing. --speed divides every time, carrying
// what the division drops to the next frame. --max-fps: a frame that comes
// sooner than 1/N s after the frame shown before it is left out and its time
// given to that frame: each output frame appears at the later of 1/N s after
// the one before it and the next change, showing what the input shows then.
// The last frame is always kept, at its own time, so the total stays that of
// the recording.
class TimelineEditor {
 public:
  explicit TimelineEditor(const EditOptions& options);

  // Input frame number input arrives elapsedMs after the one before it.
  // Appends the output frames decided by it to out.
  void add(long long input, long long elapsedMs, std::vector<EditedFrame>& out);
  // False once the input after --to no longer matters.
  bool wantsMore() const { return !cutDone; }
  // The input has ended after its last frame, shown for lastFrameMs; damaged
  // is true when it ended early, which is no fault of the cut times. Appends
  // the last output frames.
  void finish(long long lastFrameMs, bool damaged, std::vector<EditedFrame>& out);

  // After finish: whether the cut times fit the input, and why not.
  bool refused() const { return !refusal.empty(); }
  const std::string& refusalMessage() const { return refusal; }
  // After finish: how long the output's last frame stays on show.
  long long lastFrameMs() const { return tailMs; }
  // The sum of the output frames' times so far (after finish, with the
  // first frame's own time, everything but the last frame's).
  long long durationMs() const { return outputMs; }
  // After finish: the output's length, the last frame's time included.
  long long lengthMs() const { return outputMs + tailMs; }
  long long framesOut() const { return outputFrames; }
  // Where the input frame added last appears.
  long long inputTimeMs() const { return inputMs; }

 private:
  // The stages after the cut.
  void speedUp(const EditedFrame& frame, std::vector<EditedFrame>& out);
  void limitRate(const EditedFrame& frame, std::vector<EditedFrame>& out);
  void emit(long long input, long long elapsedMs, std::vector<EditedFrame>& out);
  long long scaled(long long ms);
  // Why the cut times do not fit a timeline ending at endMs.
  std::string outsideMessage(long long endMs) const;

  EditOptions options;

  // Cut, on the input's timeline.
  long long inputMs = 0;
  bool started = false;  // an output frame has been given
  bool haveOnShow = false;
  long long onShow = 0;  // the frame on show at --from so far
  long long lastKept = -1;
  long long lastKeptMs = 0;
  bool haveBeyond = false;  // a frame at or after --to, held until the input shows it was not the last
  long long beyond = 0;
  bool cutDone = false;

  // Speed.
  long long speedCarry = 0;

  // Frame rate, on the sped-up timeline.
  long long rateMs = 0;  // the shortest frame, rounded up to whole ms
  long long atMs = 0;    // where the frame arriving now lies
  bool haveShown = false;
  long long shownMs = 0;  // where the last output frame lies
  // The frame on show since the last output frame, not given yet.
  bool haveWaiting = false;
  EditedFrame waiting;
  long long waitingMs = 0;
  long long firstWaitingMs = 0;  // where the first frame after the last output frame lies

  long long tailMs = 0;
  long long outputMs = 0;
  long long outputFrames = 0;
  std::string refusal;
};

}  // namespace vistrel::convert
