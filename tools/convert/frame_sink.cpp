// The frame loop shared by every conversion. A damaged input still gives its
// whole frames to the output before the loop reports it, so a cut recording
// converts as far as it goes; the exit status is non-zero all the same. An
// output that got no frame, or could not be written whole, never takes the
// place of what was at its name.
#include "tools/convert/frame_sink.h"

#include <chrono>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "raster/memory_bitmap.h"
#include "system/utf8_file_stream.h"
#include "tools/convert/edit_options.h"
#include "tools/convert/output_file.h"
#include "tools/convert/size_budget.h"

namespace vistrel::convert {

std::string notWritten(const std::string& name) { return name + " was not written"; }

std::string writeFailure(const std::string& name, std::uint32_t code) {
  if (code == 0) return "writing " + name + " failed";
  return "writing " + name + " failed (" + systemErrorText(code) + ")";
}

namespace {

// The progress line on a terminal: once a conversion has taken a second, the
// frames, the output's time and the bytes written so far, a few times a
// second, on one line that is cleared at the end.
class ProgressLine {
 public:
  ProgressLine() : next(Clock::now() + std::chrono::seconds(1)) {
#if defined(_WIN32)
    terminal = _isatty(_fileno(stderr)) != 0;
#else
    terminal = isatty(fileno(stderr)) != 0;
#endif
  }
  ~ProgressLine() {
    if (shown) std::fprintf(stderr, "\r%*s\r", static_cast<int>(width), "");
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void update(long long frames, long long outputMs, const FrameSink& sink) {
    if (!terminal) return;
    const Clock::time_point now = Clock::now();
    if (now < next) return;
    next = now + std::chrono::milliseconds(250);
    char line[160];
    const int length = std::snprintf(line, sizeof line, "vistrel-convert: %lld frames, %s, %s written", frames,
                                     secondsText(outputMs).c_str(), bytesText(sink.bytesSoFar()).c_str());
    if (length <= 0) return;
    std::fprintf(stderr, "\r%-*s", static_cast<int>(width), line);
    std::fflush(stderr);
    if (static_cast<std::size_t>(length) > width) width = static_cast<std::size_t>(length);
    shown = true;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point next;
  bool terminal = false;
  bool shown = false;
  std::size_t width = 0;
};

// Gives the output up: the sink closes it, the partial file goes.
std::string giveUp(FrameSink& sink, ReplacingOutput* output) {
  std::string what = sink.discard();
  if (output != nullptr) output->abandon();
  return what;
}

}  // namespace

int convertFrames(FrameSource& source, FrameSink& sink, const std::string& inputName, ReplacingOutput* output) {
  MemoryBitmap frame(source.width(), source.height(), 4);
  if (!hasPixels(&frame)) {
    std::fprintf(stderr, "vistrel-convert: not enough memory for %d x %d frames; %s\n", source.width(), source.height(),
                 giveUp(sink, output).c_str());
    return 1;
  }
  long long frames = 0;
  long long elapsedMs = 0;
  // The time before the first frame appears, which an output that shows
  // the first frame from its start gives that frame, so that it lasts as
  // long as the input's timeline.
  long long leadMs = 0;
  const bool foldLead = sink.showsFirstFrameFromStart();
  long long outputMs = 0;
  FrameRead read;
  {
    ProgressLine progress;
    while ((read = source.next(frame, elapsedMs)) == FrameRead::Frame) {
      if (conversionInterrupted()) {
        std::fprintf(stderr, "vistrel-convert: interrupted; %s\n", giveUp(sink, output).c_str());
        return 130;
      }
      if (frames == 0 && foldLead) {
        leadMs = elapsedMs;
        elapsedMs = 0;
      } else if (frames == 1) {
        elapsedMs += leadMs;
      }
      sink.addFrame(frame, elapsedMs);
      ++frames;
      outputMs += elapsedMs;
      progress.update(frames, outputMs, sink);
    }
  }
  if (read == FrameRead::Refused) {
    // A misfit found only at the input's end is the same usage error as one
    // found before converting, and leaves nothing behind either.
    const std::string removal = giveUp(sink, output);
    std::fprintf(stderr, "vistrel-convert: %s: %s; %s\n", inputName.c_str(), source.stopMessage().c_str(),
                 removal.c_str());
    return 2;
  }
  if (frames == 0) {
    const std::string removal = giveUp(sink, output);
    if (read == FrameRead::End) {
      std::fprintf(stderr, "vistrel-convert: %s holds no frame; %s\n", inputName.c_str(), removal.c_str());
    } else {
      std::fprintf(stderr, "vistrel-convert: %s: %s; no frame was converted, so %s\n", inputName.c_str(),
                   source.stopMessage().c_str(), removal.c_str());
    }
    return 1;
  }
  std::string outputProblem = sink.finish(frames, source.lastFrameMs() + (frames == 1 ? leadMs : 0));
  if (output != nullptr) {
    if (outputProblem.empty()) {
      const std::string why = output->commit();
      if (!why.empty()) outputProblem = output->finalPath() + " could not take the new file's place (" + why + ")";
    } else {
      output->abandon();
      outputProblem += "; " + notWritten(output->finalPath());
    }
  }

  if (read != FrameRead::End) {
    if (outputProblem.empty()) {
      std::fprintf(stderr, "vistrel-convert: %s: %s; %lld whole frame%s written\n", inputName.c_str(),
                   source.stopMessage().c_str(), frames, frames == 1 ? "" : "s");
    } else {
      std::fprintf(stderr, "vistrel-convert: %s: %s; and %s\n", inputName.c_str(), source.stopMessage().c_str(),
                   outputProblem.c_str());
    }
    return 1;
  }
  if (!outputProblem.empty()) {
    std::fprintf(stderr, "vistrel-convert: %s\n", outputProblem.c_str());
    return 1;
  }
  return 0;
}

}  // namespace vistrel::convert
