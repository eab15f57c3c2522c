// Cost of one capture tick after the grab: the elapsed-time box, and the GIF
// step (compare, write the pending frame, make the change pending) or the
// stream's addFrame, as RecordingRun::captureTick does them, at 640 x 480
// and 1920 x 1080 on screen-like content. The grab itself (a copy of the
// scene's frame into the capture bitmap) is left out of the timing. The
// output files are links to /dev/null, so the disk is not measured either.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "recording/recording_run.h"
#include "bench/capture_stream/scenes.h"
#include "bench/gif/screen_content.h"
#include "raster/blit.h"

namespace vistrel {
namespace {

constexpr int TicksPerRun = 120;
// The timer's period, rounded up, with every tick taking a frame.
constexpr std::uint32_t TickMs = 33;
// Scroll positions of the terminal scene, cycled.
constexpr int TerminalFrames = 8;

enum class Content { Static, Typing, Scrolling, Terminal };

// The screen the grab copies, frame by frame.
class ScreenScript {
 public:
  ScreenScript(Content content, int width, int height) : content(content) {
    if (content == Content::Terminal) {
      for (int i = 0; i < TerminalFrames; ++i) terminal.push_back(bench::screenFrame(width, height, i));
    } else {
      const bench::Scene scene = content == Content::Static   ? bench::Scene::Static
                                 : content == Content::Typing ? bench::Scene::Typing
                                                              : bench::Scene::Scrolling;
      scenes = std::make_unique<bench::SceneFrames>(scene, width, height, TicksPerRun + 2);
    }
  }

  const PixelBitmap& frame(int i) {
    if (content == Content::Terminal) return *terminal[static_cast<std::size_t>(i % TerminalFrames)];
    return scenes->frame(i);
  }

 private:
  Content content;
  std::unique_ptr<bench::SceneFrames> scenes;
  std::vector<std::unique_ptr<MemoryBitmap>> terminal;
};

// Copies the next scripted frame with the benchmark's clock stopped.
class UntimedGrabber final : public FrameGrabber {
 public:
  UntimedGrabber(ScreenScript& script, benchmark::State* state) : script(script), state(state) {}

  bool grabFrame(PixelBitmap& frame) override {
    if (state != nullptr) state->PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    copyBitmap(&frame, &script.frame(next++));
    lastGrab = std::chrono::steady_clock::now() - start;
    if (state != nullptr) state->ResumeTiming();
    return true;
  }

  std::chrono::steady_clock::duration lastGrab{};

 private:
  ScreenScript& script;
  benchmark::State* state;
  int next = 0;
};

void captureTick(benchmark::State& state, const char* extension, Content content) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  ScreenScript script(content, width, height);
  const std::string path = (std::filesystem::temp_directory_path() / ("vistrel-tick-bench-" + std::to_string(getpid()) +
                                                                      "-" + std::to_string(width) + extension))
                               .string();
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/null", path);

  RecordingRun run([](int w, int h) { return std::make_unique<MemoryBitmap>(w, h, 4); });
  run.maxfps = 2000;
  run.options.prefs = RecordPrefs::ElapsedTime;
  run.lastfn = path;
  std::uint32_t now = 1000;
  if (run.start(width, height, now).any) {
    state.SkipWithError("the output did not open");
    return;
  }
  // The countdown's end takes the first frame, which only becomes pending.
  now += RecordingRun::PrerollMs;
  UntimedGrabber warmUp(script, nullptr);
  run.captureTick(now, warmUp);

  UntimedGrabber grabber(script, &state);
  double worstMs = 0;
  for (auto _ : state) {
    now += TickMs;
    const auto start = std::chrono::steady_clock::now();
    run.captureTick(now, grabber);
    const auto spent = std::chrono::steady_clock::now() - start - grabber.lastGrab;
    worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(spent).count());
  }
  state.counters["worstTickMs"] = worstMs;
  const RunProblem problem = run.end(now);
  if (problem.any) state.SkipWithError(problem.message.c_str());
  std::filesystem::remove(path);
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({640, 480})->Args({1920, 1080})->Iterations(TicksPerRun)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(captureTick, gif_static, ".gif", Content::Static)->Apply(sizes);
BENCHMARK_CAPTURE(captureTick, gif_typing, ".gif", Content::Typing)->Apply(sizes);
BENCHMARK_CAPTURE(captureTick, gif_terminal, ".gif", Content::Terminal)->Apply(sizes);
BENCHMARK_CAPTURE(captureTick, gif_scrolling, ".gif", Content::Scrolling)->Apply(sizes);
BENCHMARK_CAPTURE(captureTick, stream_static, ".vrl", Content::Static)->Apply(sizes);
BENCHMARK_CAPTURE(captureTick, stream_typing, ".vrl", Content::Typing)->Apply(sizes);
BENCHMARK_CAPTURE(captureTick, stream_terminal, ".vrl", Content::Terminal)->Apply(sizes);
BENCHMARK_CAPTURE(captureTick, stream_scrolling, ".vrl", Content::Scrolling)->Apply(sizes);

}  // namespace
}  // namespace vistrel

BENCHMARK_MAIN();
