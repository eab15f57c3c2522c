// The recording run: the state of one recording from its start to its end,
// and everything that happens to it on the clock. Portable: the platform
// supplies the screen grab (FrameGrabber) and the bitmaps frames live in
// (FrameBitmapFactory), and the window that owns the run turns the answers
// of these operations into window changes. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "recording/record_options.h"
#include "capture_stream/capture_stream_writer.h"
#include "gif/gif_output.h"
#include "raster/pixel_bitmap.h"

namespace vistrel {

enum class RecorderState {
  Stopped = 0,    // no output open
  Recording = 1,  // an output is open; frames are taken once the preroll is over
  Paused = 2,     // an output is open; nothing is taken; text frames may be inserted
};

// What the platform does for each frame: copy the screen under the capture
// frame, at the frame's present position, into frame (its size stays that of
// the start, so moving the window pans) and draw the cursor overlay onto it.
// Every pixel of frame is written: parts of the area off the screen become
// black. Answers false, with frame untouched, when the screen cannot be read
// now; that tick then takes nothing and changes no timing, and frame still
// holds the last picture (which a pause snapshot copies).
class FrameGrabber {
 public:
  virtual ~FrameGrabber() = default;
  virtual bool grabFrame(PixelBitmap& frame) = 0;
};

// Makes the bitmaps a recording composes frames in (the capture bitmap and
// the pause snapshot): a ScreenBitmap on Windows, a MemoryBitmap elsewhere.
// Answers null, or a bitmap without pixels, when memory is short.
using FrameBitmapFactory = std::function<std::unique_ptr<PixelBitmap>(int width, int height)>;

// Frames in plain memory (MemoryBitmap), for a platform whose grab copies
// into any bitmap.
FrameBitmapFactory memoryFrameBitmaps();

// Why a recording did not start, stopped early, or ended with its file in
// doubt. message is a sentence for people that names the file.
struct RunProblem {
  bool any = false;
  std::string message;
};

// The messages of two reports as one, the first first; either may be
// absent, and the same message is said once.
std::string joinProblems(const RunProblem& first, const RunProblem& second);

// What a tick asks of the window that owns the run, in this order.
struct TickOutcome {
  bool titleChanged = false;  // the countdown moved: refresh the title
  bool statusDue = false;     // refresh the status line
  bool stopNow = false;       // AutoStop fired: stop as the Stop button does
  bool outputFailed = false;  // an output can no longer write: stop and report
};

// The run's state. Fields are public because the window, the dialogs and the
// tick all read them; the operations below are the only writers of the
// recording fields.
class RecordingRun {
 public:
  explicit RecordingRun(FrameBitmapFactory factory);
  ~RecordingRun();
  RecordingRun(const RecordingRun&) = delete;
  RecordingRun& operator=(const RecordingRun&) = delete;

  // Opens the output that the extension of lastfn selects (".gif" or
  // ".vrl", any case) at width x height, makes the capture bitmap, emits the
  // title frame when the options ask for one, and enters Recording with a
  // preroll of prerollMs from now. On failure nothing stays open, the run stays
  // Stopped and the answer says why (unknown extension, file not opened,
  // memory short).
  RunProblem start(int width, int height, std::uint32_t now);
  // Recording -> Paused.
  void pause(std::uint32_t now);
  // Paused -> Recording with a new preroll of prerollMs; the pause snapshot is
  // dropped and the insert count starts again.
  void resume(std::uint32_t now);
  // Finishes and closes whatever output is open, releases the frames and
  // enters Stopped. The last picture stays on show until now, the moment of
  // the stop: a GIF's last frame lasts until then, and a stream ends with
  // that picture once more, carrying the time since the last frame (the
  // format keeps no time for a last frame). The answer reports a file that
  // could not be completed (or any write that failed during the recording)
  // and where it stands, or, when not one frame was recorded (a stop during
  // the first countdown, without a title frame), that the file was removed.
  RunProblem end(std::uint32_t now);

  // One timer tick: takes a frame when one is due and hands it to the open
  // output, then advances the countdown and the status refresh clock.
  TickOutcome captureTick(std::uint32_t now, FrameGrabber& grabber);
  // Why the output failed, after a tick answered outputFailed.
  RunProblem outputProblem() const;

  // The first Insert of a pause copies the last composed frame. False when
  // memory is short (nothing can be inserted then).
  bool takePauseSnapshot();
  // Composes a text frame into the capture bitmap (on the pause snapshot
  // unless plainBackground) and emits it to the open output.
  void renderTextFrame(const char* text, int durationMs, bool plainBackground, int width, int height, double alpha);
  // The insert dialog has closed.
  void insertDialogClosed(std::uint32_t now);

  // Shown by the window.
  bool gifOpen() const { return gifOutput != nullptr; }
  bool streamOpen() const { return streamWriter != nullptr; }
  // The open output's size so far: the GIF's bytes written, the stream's
  // bytes written or queued.
  std::uint64_t outputBytes() const {
    return (gifOutput ? gifOutput->bytesWritten() : 0) + (streamWriter ? streamWriter->outputBytes() : 0);
  }

  // Settings the run reads; the window and the options panel change them.
  RecordOptions options;
  int maxfps = 8;
  // The countdown before the first frame of a start and of each resume. The
  // window keeps PrerollMs; the command-line recorder counts down only when
  // asked to.
  std::uint32_t prerollMs = PrerollMs;
  std::string lastfn;  // UTF-8, at most MaxPathBytes

  RecorderState state = RecorderState::Stopped;
  std::uint32_t prerollEnd = 0;  // 0: no countdown running
  std::uint32_t lastFrameTime = 0;
  // When the last frame was due (the countdown's end before the first).
  // The next one is due a frame interval later, however late on the timer
  // the last one was taken, so that the rate holds maxfps on average.
  std::uint32_t lastFrameDue = 0;
  // What 1000 / maxfps leaves over, in 1/maxfps ms, carried from one due
  // time to the next so that 30 frames a second are 30 and not 30.3.
  std::uint32_t frameDueRemainder = 0;
  std::uint32_t recordedMs = 0;
  double fpsAverage = 0;
  bool fpsAverageValid = false;
  std::unique_ptr<PixelBitmap> captureBitmap;
  std::unique_ptr<GifOutput> gifOutput;
  std::unique_ptr<CaptureStreamWriter> streamWriter;
  int shownSeconds = -1;
  bool titlePending = false;
  std::unique_ptr<PixelBitmap> pauseSnapshot;
  int insertCount = 0;
  int insertDurationMs = RecordOptions::DefaultTitleMs;
  double insertAlpha = 0.5;
  std::uint32_t shownPrerollEnd = 0;
  std::uint32_t shownCountdown = 0;
  std::uint32_t lastStatusTime = 0;
  // The time from the last captured frame to the pause (0 when the pause
  // came first, as during a countdown). The first text frame inserted in
  // the pause carries it in the capture stream; later ones do not.
  std::uint32_t pauseGapMs = 0;

  static constexpr std::size_t MaxPathBytes = 2047;
  static constexpr std::uint32_t PrerollMs = 3000;

 private:
  enum class TextFrameRole { Title, Inserted };

  RunProblem openOutput(int width, int height);
  void emitTextFrame(const char* text, int durationMs, bool plainBackground, int width, int height, double alpha,
                     TextFrameRole role);
  // False when the screen could not be read: nothing was taken.
  bool takeFrame(std::uint32_t now, FrameGrabber& grabber, TickOutcome& outcome);
  // The countdown ends at preroll, and the first frame is due one frame
  // interval after it.
  void startFrameClock(std::uint32_t preroll);
  // Remembers the first failure of the running recording.
  void noteFailure(const std::string& message);
  // True once a failure is known; asks the outputs about their writes.
  bool outputFailing();
  void closeOutputs(RunProblem& answer);
  // How long the last picture has been on show at now beyond what the
  // outputs have counted: since the last frame (or the countdown's end), or
  // up to the pause; nothing during a countdown.
  std::uint32_t unshownTail(std::uint32_t now) const;
  // Gives the last picture its time up to the stop, in both outputs.
  void showLastPictureUntilStop(std::uint32_t now);

  FrameBitmapFactory createFrameBitmap;
  RunProblem failure;
  // A tick has answered outputFailed for failure, so end() need only say
  // where the file stands.
  bool failureAnswered = false;
  // A captured or text frame has reached the output since the start.
  bool frameEmitted = false;
  // The smoothed time between frames that fpsAverage is the rate of.
  double averageFrameMs = 0;
};

}  // namespace vistrel
