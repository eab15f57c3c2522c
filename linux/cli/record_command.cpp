// runRecordCommand: the display and the area checked before any file is
// touched, the run started with the asked-for countdown, one tick every 30 ms
// on absolute deadlines, and the end: the run finishes its file, and a file
// that got no frame at all is removed again.
#include "linux/cli/record_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "linux/cli/capture_backends.h"
#include "linux/cli/help_text.h"
#include "linux/cli/record_arguments.h"
#include "linux/cli/tick_clock.h"
#include "recording/recording_run.h"
#include "recording/screen_rect.h"
#include "recording/window_texts.h"

namespace vistrel {

namespace {

constexpr int TickMs = 30;

volatile std::sig_atomic_t stopRequested = 0;
// SIGUSR1 counts up; each one toggles pause as it is seen between ticks.
volatile std::sig_atomic_t pauseRequests = 0;

void requestStop(int) { stopRequested = 1; }
void requestPause(int) { pauseRequests = pauseRequests + 1; }

void complain(const std::string& message) { std::fprintf(stderr, "vistrel record: %s\n", message.c_str()); }

std::string areaText(const ScreenRect& area) {
  return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.left) + "+" +
         std::to_string(area.top);
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

long long fileBytes(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// Why path cannot be written, as the system says it, by trying to open it the
// way the outputs do; empty when it can (then the output had another reason).
std::string recordedText(std::uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u.%u", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
  return text;
}

// The progress line: the time still to wait, or what has been recorded.
std::string progressText(const RecordingRun& run, std::uint32_t now, long long frames, const std::string& path) {
  if (run.prerollEnd != 0 && now < run.prerollEnd) {
    const std::uint32_t seconds = (run.prerollEnd - now + 999) / 1000;
    return "starting in " + std::to_string(seconds) + " s (Control+C cancels)";
  }
  if (run.state == RecorderState::Paused) {
    return "paused at " + recordedText(run.recordedMs) + "  " + std::to_string(frames) + " frames  (SIGUSR1 resumes)";
  }
  char fps[32];
  std::snprintf(fps, sizeof fps, "%.1f fps", run.fpsAverageValid ? run.fpsAverage : 0.0);
  const bool dropping = run.streamWriter && run.streamWriter->droppingFrames();
  return "recorded " + recordedText(run.recordedMs) + "  " + std::to_string(frames) + " frames  " +
         byteSizeText(fileBytes(path)) + " written  " + fps + (dropping ? "  dropping frames" : "");
}

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the tick's sleep ends at once.
  action.sa_flags = 0;
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaction(signalNumber, &action, nullptr);
  action.sa_handler = requestPause;
  sigaction(SIGUSR1, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int runRecordCommand(const std::vector<std::string>& argumentList) {
  const RecordParse parse = parseRecordArguments(argumentList);
  if (parse.outcome == RecordParse::Outcome::Help) {
    std::fputs(HelpText, stdout);
    return 0;
  }
  if (parse.outcome == RecordParse::Outcome::Error) {
    complain(parse.error + " See vistrel --help.");
    return 2;
  }
  const RecordArguments& arguments = parse.arguments;

  std::string openProblem;
  std::unique_ptr<CaptureBackend> backend = openCaptureBackend(arguments.backend, arguments.outputName, &openProblem);
  if (!backend) {
    complain(openProblem);
    return 1;
  }
  const OutputSize output = backend->outputSize();
  if (!wholeOnScreen(arguments.area, output.width, output.height)) {
    complain("the area " + areaText(arguments.area) + " does not lie wholly on " + backend->outputName() +
             ", which is " + std::to_string(output.width) + "x" + std::to_string(output.height) + ".");
    return 1;
  }
  const std::string grabProblem = backend->startGrabbing(
      arguments.area, CaptureOverlays{arguments.cursor, (arguments.options.prefs & RecordPrefs::MousePress) != 0});
  if (!grabProblem.empty()) {
    complain(grabProblem);
    return 1;
  }
  FrameGrabber& grabber = backend->grabber();

  // The run goes before the backend.
  RecordingRun run(backend->frameBitmaps());
  run.options = arguments.options;
  run.maxfps = arguments.fps;
  run.prerollMs = static_cast<std::uint32_t>(arguments.delayMs);
  run.lastfn = arguments.output;

  stopRequested = 0;
  pauseRequests = 0;
  installStopHandlers();
  const bool existedBefore = fileExists(arguments.output);
  const RunClock clock;
  const RunProblem startProblem = run.start(arguments.area.width, arguments.area.height, clock.now());
  if (startProblem.any) {
    complain(startProblem.message);
    if (!existedBefore) unlink(arguments.output.c_str());
    return 1;
  }
  backend->beforeFatalLoss([&run, &clock](const std::string& why) {
    const RunProblem problem = run.end(clock.now());
    std::fprintf(stderr, "\nvistrel record: %s\n", why.c_str());
    if (problem.any) complain(problem.message);
  });

  const bool showProgress = !arguments.quiet && isatty(STDERR_FILENO) == 1;
  std::size_t shownLength = 0;
  auto showLine = [&shownLength](const std::string& line) {
    // Padded over the longer line it replaces, so no escape sequences are needed.
    std::string padded = line;
    if (padded.size() < shownLength) padded.append(shownLength - padded.size(), ' ');
    shownLength = line.size();
    std::fprintf(stderr, "\r%s", padded.c_str());
    std::fflush(stderr);
  };

  PeriodicTick tick(TickMs);
  // Why the output failed, as the tick found it; the run's end then says
  // only where the file stands.
  std::string failure;
  // The moment the recording ends: that of the tick that stopped it, or of
  // the request to stop.
  std::uint32_t stopTime = 0;
  bool stoppedByTick = false;
  std::sig_atomic_t pausesSeen = 0;
  while (tick.wait(stopRequested)) {
    failure = backend->serviceEvents();
    if (!failure.empty()) break;
    const std::uint32_t now = clock.now();
    for (; pausesSeen != pauseRequests; ++pausesSeen) {
      if (run.state == RecorderState::Recording) {
        run.pause(now);
      } else if (run.state == RecorderState::Paused) {
        run.resume(now);
      }
    }
    const TickOutcome outcome = run.captureTick(now, grabber);
    // As the window's title does, this ends the countdown once it is over.
    if (outcome.titleChanged) titleText(run, now);
    if (outcome.statusDue && showProgress) showLine(progressText(run, now, backend->framesGrabbed(), arguments.output));
    stopTime = now;
    stoppedByTick = true;
    if (outcome.outputFailed) {
      failure = run.outputProblem().message;
      break;
    }
    if (outcome.stopNow) break;
    stoppedByTick = false;
  }
  if (!stoppedByTick) stopTime = clock.now();

  const long long frames = backend->framesGrabbed();
  backend->beforeFatalLoss(nullptr);
  const RunProblem endProblem = run.end(stopTime);
  const std::uint32_t recordedMs = run.recordedMs;
  if (showProgress) showLine(progressText(run, stopTime, frames, arguments.output));
  if (showProgress) std::fputc('\n', stderr);

  if (endProblem.any || !failure.empty()) {
    complain(failure.empty() ? endProblem.message : failure + " " + endProblem.message);
    return 1;
  }
  if (!arguments.quiet) {
    std::fprintf(stderr, "vistrel record: %s: %s recorded, %lld frames, %s.\n", arguments.output.c_str(),
                 recordedText(recordedMs).c_str(), frames, byteSizeText(fileBytes(arguments.output)).c_str());
  }
  return 0;
}

}  // namespace vistrel
