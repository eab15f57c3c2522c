// The recording run: opening the output a file name selects, the capture
// tick that feeds it, the pause with its inserted text frames, and closing
// the file with an account of any write that failed on the way.
//
// Memory is checked wherever a recording allocates: the factory's bitmaps
// must come with pixels, the GIF output's picture of what it wrote must get
// its pixels, and the few allocations that report shortage by throwing are
// caught here, at the run's boundary, and turned into a problem.
#include "recording/recording_run.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "capture_stream/async_file_writer.h"
#include "overlay/elapsed_time.h"
#include "overlay/text_frame.h"
#include "raster/blit.h"
#include "raster/memory_bitmap.h"
#include "recording/gif_capture_step.h"
#include "recording/recording_files.h"
#include "recording/run_problems.h"
#include "system/utf8_file_stream.h"

namespace vistrel {

namespace {

constexpr std::uint32_t StatusRefreshMs = 500;
// The rate shown is capped here (frames closer than 10 ms, or in the same
// millisecond, count as this fast).
constexpr double MaxInstantFps = 100.0;
// Weight of the running average against each new frame's interval.
constexpr double FpsKeep = 0.9;

// Stream delays are stored as signed 32-bit numbers and are never negative.
std::int32_t streamDelay(long long ms) { return static_cast<std::int32_t>(std::clamp<long long>(ms, 0, INT32_MAX)); }

// Why a stream stopped being written. A write failure is named without its
// offset and byte count, which the file's own figures given once it is
// closed replace.
std::string streamFailureReason(const CaptureStreamWriter& writer) {
  if (writer.damage() != StreamDamage::WriteFailed) return writer.describeDamage();
  return "writing failed: " + describeWriteFailure(writer.sinkHealth().firstFailure);
}

int clampToInt(std::uint32_t ms) { return ms > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(ms); }

// A frame bitmap with pixels, or null when memory is short.
std::unique_ptr<PixelBitmap> makeFrameBitmap(const FrameBitmapFactory& factory, int width, int height) {
  std::unique_ptr<PixelBitmap> bitmap;
  try {
    bitmap = factory(width, height);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!bitmap || bitmap->getBits() == nullptr) return nullptr;
  return bitmap;
}

}  // namespace

std::string joinProblems(const RunProblem& first, const RunProblem& second) {
  if (!first.any) return second.message;
  if (!second.any || second.message == first.message) return first.message;
  return first.message + "\n\n" + second.message;
}

RecordingRun::RecordingRun(FrameBitmapFactory factory) : createFrameBitmap(std::move(factory)) {}

// No stop time is known here: the last picture keeps the time counted so
// far (and the time up to a pause).
RecordingRun::~RecordingRun() { end(lastFrameTime); }

RunProblem RecordingRun::start(int width, int height, std::uint32_t now) {
  if (state != RecorderState::Stopped) return RunProblem{true, "A recording is already running."};
  RunProblem problem = openOutput(width, height);
  if (problem.any) {
    // Nothing of the attempt stays open; a file already created keeps what
    // was written to it (at most an empty GIF).
    streamWriter.reset();
    gifOutput.reset();
    captureBitmap.reset();
    titlePending = false;
    failure = RunProblem{};
    return problem;
  }
  fpsAverage = 0;
  fpsAverageValid = false;
  recordedMs = 0;
  state = RecorderState::Recording;
  startFrameClock(now + prerollMs);
  return problem;
}

RunProblem RecordingRun::openOutput(int width, int height) {
  failure = RunProblem{};
  failureAnswered = false;
  frameEmitted = false;
  pauseSnapshot.reset();
  insertCount = 0;
  pauseGapMs = 0;
  captureBitmap.reset();

  const OutputKind kind = outputKindFor(lastfn);
  if (kind == OutputKind::None) return RunProblem{true, unknownExtensionProblem(lastfn)};
  if (width < 1 || height < 1) return RunProblem{true, emptyCaptureAreaProblem(lastfn)};
  const RunProblem noMemory{true, startMemoryProblem(lastfn, width, height)};
  captureBitmap = makeFrameBitmap(createFrameBitmap, width, height);
  if (!captureBitmap) return noMemory;

  titlePending = (options.prefs & RecordPrefs::TitleFrame) != 0 && options.titlems != 0;
  shownSeconds = -1;
  try {
    if (kind == OutputKind::Gif) {
      const int transparency =
          (options.prefs & RecordPrefs::GifTransparency) != 0 ? GifTransparencyOn : GifTransparencyOff;
      std::string why;
      gifOutput = openGifOutput(lastfn.c_str(), width, height, transparency, options.gifloopcnt, &why);
      if (!gifOutput) return RunProblem{true, notOpenedProblem(lastfn, why)};
    } else {
      CaptureStreamParameters parameters{width, height, DefaultFramesPerGroup, DefaultTileWidth, DefaultTileHeight};
      if ((options.prefs & RecordPrefs::ExactColours) != 0) parameters.pixelFormat = PixelFormat::Rgb24;
      // The file is opened here rather than by the writer, which would keep
      // no word of why it could not be; a size the format cannot hold
      // leaves an existing file alone.
      std::unique_ptr<ByteSink> sink;
      if (validParameters(parameters)) {
        std::unique_ptr<AsyncFileWriter> file = AsyncFileWriter::open(lastfn);
        if (!file->health().open) {
          const std::uint32_t code = file->openError();
          return RunProblem{true, notOpenedProblem(lastfn, code != 0 ? openFailureText(code) : std::string())};
        }
        sink = std::move(file);
      }
      streamWriter = CaptureStreamWriter::create(std::move(sink), parameters);
      // The writer always exists; one that could not start would record
      // into nothing.
      if (!streamWriter->isIntact()) {
        return RunProblem{true, streamNotStartedProblem(lastfn, streamWriter->describeDamage())};
      }
    }
  } catch (const std::bad_alloc&) {
    return noMemory;
  }

  if (titlePending) {
    // Before the countdown, so the title is the output's first frame.
    emitTextFrame(options.title.c_str(), options.titlems, true, width, height, 1.0, TextFrameRole::Title);
    if (outputFailing()) return noMemory;
  }
  return RunProblem{};
}

void RecordingRun::pause(std::uint32_t now) {
  if (state != RecorderState::Recording) return;
  // During a countdown lastFrameTime lies ahead: no frame was on show.
  const std::uint32_t sinceLastFrame = now - lastFrameTime;
  pauseGapMs = sinceLastFrame < 0x80000000u ? sinceLastFrame : 0;
  state = RecorderState::Paused;
}

void RecordingRun::resume(std::uint32_t now) {
  if (state != RecorderState::Paused) return;
  pauseSnapshot.reset();
  insertCount = 0;
  pauseGapMs = 0;
  state = RecorderState::Recording;
  startFrameClock(now + prerollMs);
}

void RecordingRun::startFrameClock(std::uint32_t preroll) {
  prerollEnd = lastFrameTime = lastFrameDue = preroll;
  frameDueRemainder = 0;
}

RunProblem RecordingRun::end(std::uint32_t now) {
  RunProblem answer;
  const bool nothingRecorded = (gifOutput || streamWriter) && !frameEmitted;
  if (frameEmitted) showLastPictureUntilStop(now);
  titlePending = false;
  state = RecorderState::Stopped;
  pauseSnapshot.reset();
  insertCount = 0;
  closeOutputs(answer);
  if (nothingRecorded && !answer.any) {
    // Stopped during the countdown: the file would hold no picture (a GIF
    // without an image, which viewers refuse, or an empty stream).
    answer = RunProblem{true, nothingRecordedProblem(lastfn, removeFileUtf8(lastfn.c_str()))};
  }
  captureBitmap.reset();
  failure = RunProblem{};
  failureAnswered = false;
  return answer;
}

std::uint32_t RecordingRun::unshownTail(std::uint32_t now) const {
  if (state == RecorderState::Paused) return pauseGapMs;
  if (state != RecorderState::Recording) return 0;
  // During a countdown lastFrameTime lies ahead.
  const std::uint32_t sinceLastFrame = now - lastFrameTime;
  return sinceLastFrame < 0x80000000u ? sinceLastFrame : 0;
}

void RecordingRun::showLastPictureUntilStop(std::uint32_t now) {
  const std::uint32_t tail = unshownTail(now);
  pauseGapMs = 0;
  recordedMs += tail;
  try {
    if (gifOutput) lengthenPending(*gifOutput, clampToInt(tail));
    // No captured frame may have come to carry the title's time: then this
    // copy carries it too.
    if (streamWriter && captureBitmap && (tail > 0 || titlePending)) {
      const long long delay = static_cast<long long>(tail) + (titlePending ? options.titlems : 0);
      streamWriter->addFrame(captureBitmap.get(), streamDelay(delay));
    }
  } catch (const std::bad_alloc&) {
    noteFailure(stoppedProblem(lastfn, OutOfMemoryReason));
  }
  titlePending = false;
}

void RecordingRun::closeOutputs(RunProblem& answer) {
  const bool failedBefore = outputFailing();
  std::string where;
  if (streamWriter) {
    const bool intact = streamWriter->finish();
    if (!intact && !failedBefore) noteFailure(notCompletedProblem(lastfn, streamFailureReason(*streamWriter)));
    where = streamAfterFailure(lastfn, streamWriter->damage(), streamWriter->extent());
    streamWriter.reset();
  }
  if (gifOutput) {
    // close() still writes the pending frame and the trailer after an
    // allocation failure; after a write failure it completes what it can.
    const bool complete = gifOutput->close();
    if (!complete && !failedBefore) noteFailure(notCompletedProblem(lastfn, GifWriteReason));
    where = gifAfterFailure(lastfn, !complete);
    gifOutput.reset();
  }
  if (!failure.any) return;
  answer.any = true;
  answer.message = failureAnswered ? where : failure.message + " " + where;
}

TickOutcome RecordingRun::captureTick(std::uint32_t now, FrameGrabber& grabber) {
  TickOutcome outcome;
  const std::uint32_t fps = static_cast<std::uint32_t>(std::max(maxfps, 1));
  // maxfps is read on every tick, so a remainder left by another rate is
  // cut to this one's.
  const std::uint32_t share = 1000u + frameDueRemainder % fps;
  const std::uint32_t frameInterval = share / fps;
  const std::uint32_t due = lastFrameDue + frameInterval;
  if (state == RecorderState::Recording && captureBitmap && now >= prerollEnd && now >= due &&
      takeFrame(now, grabber, outcome)) {
    if (now - due > frameInterval) {
      // More than a frame behind (the machine stalled): the frames missed
      // are not made up in a burst; the clock starts again from now.
      lastFrameDue = now;
      frameDueRemainder = 0;
    } else {
      lastFrameDue = due;
      frameDueRemainder = share % fps;
    }
  }

  if (prerollEnd != 0 && state == RecorderState::Recording) {
    const std::uint32_t secondsLeft =
        now < prerollEnd ? static_cast<std::uint32_t>((static_cast<std::uint64_t>(prerollEnd - now) + 999) / 1000) : 0;
    if (prerollEnd != shownPrerollEnd || secondsLeft != shownCountdown) {
      shownCountdown = secondsLeft;
      shownPrerollEnd = prerollEnd;
      outcome.titleChanged = true;
    }
  }
  if (outcome.titleChanged || now > lastStatusTime + StatusRefreshMs) {
    lastStatusTime = now;
    outcome.statusDue = true;
  }
  // A write that failed since the last tick stops the recording now, not
  // when its buffer is next needed.
  if (streamWriter) streamWriter->checkWrites();
  if (state != RecorderState::Stopped && outputFailing()) {
    outcome.outputFailed = true;
    failureAnswered = true;
  }
  return outcome;
}

bool RecordingRun::takeFrame(std::uint32_t now, FrameGrabber& grabber, TickOutcome& outcome) {
  PixelBitmap& frame = *captureBitmap;
  if (!grabber.grabFrame(frame)) return false;
  frameEmitted = true;

  const std::uint32_t elapsed = now - lastFrameTime;
  recordedMs += elapsed;
  const int width = frame.getWidth();
  const int height = frame.getHeight();
  const int seconds = clampToInt(recordedMs / 1000);
  const bool showTime = (options.prefs & RecordPrefs::ElapsedTime) != 0;
  try {
    if (streamWriter) {
      if (showTime) drawElapsedTime(&frame, seconds, nullptr, width, height);
      long long delay = elapsed;
      if (titlePending) {
        delay += options.titlems;
        titlePending = false;
      }
      streamWriter->addFrame(&frame, streamDelay(delay));
    }
    if (gifOutput) {
      addCapturedGifFrame(*gifOutput, frame, clampToInt(elapsed), showTime, seconds, shownSeconds);
      if (gifOutputLacksMemory(*gifOutput)) noteFailure(stoppedProblem(lastfn, OutOfMemoryReason));
    }
  } catch (const std::bad_alloc&) {
    noteFailure(stoppedProblem(lastfn, OutOfMemoryReason));
  }

  // The intervals are smoothed, not their rates: on the coarse timer frames
  // come at uneven intervals (31 and 62 ms for 20 a second), and the mean
  // of their rates would overstate the rate.
  const double intervalMs = std::max(static_cast<double>(elapsed), 1000.0 / MaxInstantFps);
  if (fpsAverageValid) {
    averageFrameMs = averageFrameMs * FpsKeep + intervalMs * (1.0 - FpsKeep);
  } else {
    averageFrameMs = intervalMs;
    fpsAverageValid = true;
  }
  fpsAverage = 1000.0 / averageFrameMs;
  lastFrameTime = now;
  if ((options.prefs & RecordPrefs::AutoStop) != 0) {
    outcome.stopNow = static_cast<long long>(recordedMs) > options.stopafter;
  }
  return true;
}

RunProblem RecordingRun::outputProblem() const { return failure; }

bool RecordingRun::takePauseSnapshot() {
  if (pauseSnapshot) return true;
  if (!captureBitmap) return false;
  std::unique_ptr<PixelBitmap> snapshot =
      makeFrameBitmap(createFrameBitmap, captureBitmap->getWidth(), captureBitmap->getHeight());
  if (!snapshot) return false;
  copyBitmap(snapshot.get(), captureBitmap.get());
  pauseSnapshot = std::move(snapshot);
  return true;
}

void RecordingRun::renderTextFrame(const char* text, int durationMs, bool plainBackground, int width, int height,
                                   double alpha) {
  emitTextFrame(text, durationMs, plainBackground, width, height, alpha, TextFrameRole::Inserted);
}

void RecordingRun::emitTextFrame(const char* text, int durationMs, bool plainBackground, int width, int height,
                                 double alpha, TextFrameRole role) {
  if (!captureBitmap) return;
  frameEmitted = true;
  // The first text frame of a pause ends the time of the picture that was
  // on show when the pause began.
  const std::uint32_t gapBefore = role == TextFrameRole::Inserted ? pauseGapMs : 0;
  if (role == TextFrameRole::Inserted) pauseGapMs = 0;
  try {
    const TextFrameFont font = (options.prefs & RecordPrefs::BigFont) != 0 ? TextFrameFont::Big : TextFrameFont::Normal;
    composeTextFrame(*captureBitmap, text,
                     plainBackground ? TextFrameBackground::Plain : TextFrameBackground::DarkenedSnapshot, width,
                     height, static_cast<float>(alpha), font, pauseSnapshot.get());
    if (gifOutput) {
      // The frame shown so far goes out with its time (setPending writes
      // it); the text frame stays pending for its duration plus whatever
      // passes until the next change.
      lengthenPending(*gifOutput, clampToInt(gapBefore));
      gifOutput->setPending(*captureBitmap, DiffRect{0, 0, captureBitmap->getWidth(), captureBitmap->getHeight()});
      lengthenPending(*gifOutput, durationMs);
      shownSeconds = -1;
      if (gifOutputLacksMemory(*gifOutput)) noteFailure(stoppedProblem(lastfn, OutOfMemoryReason));
    }
    if (streamWriter) {
      // Each text frame is stored twice: it appears at once, and its second
      // copy ends its time on show. The title's time is added to the first
      // captured frame instead.
      const long long shownFor = role == TextFrameRole::Inserted ? static_cast<long long>(durationMs) + gapBefore : 0;
      streamWriter->addFrame(captureBitmap.get(), 0);
      streamWriter->addFrame(captureBitmap.get(), streamDelay(shownFor));
    }
  } catch (const std::bad_alloc&) {
    noteFailure(stoppedProblem(lastfn, OutOfMemoryReason));
  }
}

void RecordingRun::insertDialogClosed(std::uint32_t now) {
  // A dialog that outlived its pause (the hot key resumed the recording)
  // must not move lastFrameTime, which now marks the countdown's end or the
  // last captured frame.
  if (state == RecorderState::Paused) lastFrameTime = now;
}

void RecordingRun::noteFailure(const std::string& message) {
  if (!failure.any) failure = RunProblem{true, message};
}

bool RecordingRun::outputFailing() {
  if (failure.any) return true;
  if (gifOutput && gifOutput->writeFailed()) {
    noteFailure(stoppedProblem(lastfn, GifWriteReason));
  } else if (streamWriter && !streamWriter->isIntact()) {
    noteFailure(stoppedProblem(lastfn, streamFailureReason(*streamWriter)));
  }
  return failure.any;
}

FrameBitmapFactory memoryFrameBitmaps() {
  return [](int width, int height) { return std::make_unique<MemoryBitmap>(width, height, 4); };
}

}  // namespace vistrel
