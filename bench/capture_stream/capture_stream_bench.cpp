// Cost of CaptureStreamWriter::addFrame per frame at 1920 x 1080, for screens
// that stay still, change a little (typing) and change everywhere, with the
// bytes each frame costs, the slowest single frame and the heap the writer
// holds at its peak. The sink only counts bytes, so the figures are the
// encoder's own (addFrameToFile/... adds the real file writer).
//
// addFrame hands the encoding to the writer's compression threads and never
// waits for them: frames that find no room are dropped (droppedFrames), so
// frames given back to back (addFrame/...) measure what a frame costs the
// caller and how many of them the threads get through; finishMs is what
// finish() then waits for the rest, as a Stop does. Frames given on the
// capture timer's 30 ms period (addFrameOnTimer/...) measure what a capture
// tick pays; ticks that come while addFrame still runs are lost, as a window
// timer's are.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/capture_stream/scenes.h"
#include "capture_stream/capture_stream_writer.h"

namespace vistrel {
namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;
constexpr int FramesPerRun = 400;  // 20 groups: group encoding is spread over them

class CountingSink final : public ByteSink {
 public:
  explicit CountingSink(std::uint64_t& total) : total(total) {}
  std::int32_t write(const void*, std::int32_t length) override {
    if (length < 1) return 0;
    total += static_cast<std::uint64_t>(length);
    return length;
  }
  void drain() override {}
  SinkHealth health() const override { return SinkHealth{true, {}, 0}; }

 private:
  std::uint64_t& total;
};

// Heap in use, large blocks (which the C library maps separately) included.
std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void addFrame(benchmark::State& state, bench::Scene scene) {
  bench::SceneFrames frames(scene, FrameWidth, FrameHeight, FramesPerRun);
  std::uint64_t bytes = 0;
  const std::size_t heapBefore = heapInUse();
  std::size_t heapPeak = 0;
  auto writer = CaptureStreamWriter::create(std::make_unique<CountingSink>(bytes), {FrameWidth, FrameHeight});
  int frame = 0;
  double worstMs = 0;
  for (auto _ : state) {
    const PixelBitmap& next = frames.frame(frame);
    const auto start = std::chrono::steady_clock::now();
    writer->addFrame(&next, 33);
    worstMs =
        std::max(worstMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (++frame % DefaultFramesPerGroup == DefaultFramesPerGroup - 1) {
      state.PauseTiming();
      heapPeak = std::max(heapPeak, heapInUse() - heapBefore);
      state.ResumeTiming();
    }
  }
  const auto finishing = std::chrono::steady_clock::now();
  writer->finish();
  state.counters["finishMs"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - finishing).count();
  state.counters["droppedFrames"] = static_cast<double>(writer->droppedFrames());
  // The frames the writer may hold, at most.
  const double pixelBound =
      std::max(2.0 * DefaultFramesPerGroup * FrameWidth * FrameHeight * 2, static_cast<double>(DefaultHeldFrameBytes));
  state.counters["bytesPerFrame"] = static_cast<double>(bytes) / frame;
  state.counters["worstFrameMs"] = worstMs;
  state.counters["peakHeapMiB"] = static_cast<double>(heapPeak) / (1 << 20);
  state.counters["pixelBoundMiB"] = pixelBound / (1 << 20);
}

constexpr auto TimerPeriod = std::chrono::milliseconds(30);

void addFrameOnTimer(benchmark::State& state, bench::Scene scene) {
  bench::SceneFrames frames(scene, FrameWidth, FrameHeight, FramesPerRun);
  std::uint64_t bytes = 0;
  auto writer = CaptureStreamWriter::create(std::make_unique<CountingSink>(bytes), {FrameWidth, FrameHeight});
  int frame = 0;
  int lostTicks = 0;
  double worstMs = 0;
  auto tick = std::chrono::steady_clock::now();
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_until(tick);
    const PixelBitmap& next = frames.frame(frame++);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    writer->addFrame(&next, 30);
    const auto end = std::chrono::steady_clock::now();
    worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(end - start).count());
    tick += TimerPeriod;
    while (tick < end) {
      tick += TimerPeriod;
      ++lostTicks;
    }
  }
  const auto finishing = std::chrono::steady_clock::now();
  writer->finish();
  state.counters["finishMs"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - finishing).count();
  state.counters["droppedFrames"] = static_cast<double>(writer->droppedFrames());
  state.counters["worstFrameMs"] = worstMs;
  state.counters["lostTicks"] = lostTicks;
  state.counters["bytesPerFrame"] = static_cast<double>(bytes) / frame;
}

// The same through the real file writer into the temporary folder, which
// hands each group to the system as it is written: what that costs on top
// of encoding.
void addFrameToFile(benchmark::State& state, bench::Scene scene) {
  bench::SceneFrames frames(scene, FrameWidth, FrameHeight, FramesPerRun);
  const std::string path = (std::filesystem::temp_directory_path() / "capture_stream_bench.vrl").string();
  auto writer = CaptureStreamWriter::create(path, {FrameWidth, FrameHeight});
  int frame = 0;
  for (auto _ : state) writer->addFrame(&frames.frame(frame++), 33);
  writer->finish();
  writer.reset();
  state.counters["bytesPerFrame"] = static_cast<double>(std::filesystem::file_size(path)) / frame;
  std::filesystem::remove(path);
}

BENCHMARK_CAPTURE(addFrame, static, bench::Scene::Static)->Iterations(FramesPerRun)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(addFrame, typing, bench::Scene::Typing)->Iterations(FramesPerRun)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(addFrame, scrolling, bench::Scene::Scrolling)
    ->Iterations(FramesPerRun)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(addFrame, noise, bench::Scene::Noise)->Iterations(FramesPerRun)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(addFrameToFile, static, bench::Scene::Static)
    ->Iterations(FramesPerRun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(addFrameToFile, noise, bench::Scene::Noise)
    ->Iterations(FramesPerRun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Real time: the sleeps between ticks are left out of the timing, but the
// worker's work during them is the point.
BENCHMARK_CAPTURE(addFrameOnTimer, static, bench::Scene::Static)
    ->Iterations(FramesPerRun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(addFrameOnTimer, typing, bench::Scene::Typing)
    ->Iterations(FramesPerRun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(addFrameOnTimer, scrolling, bench::Scene::Scrolling)
    ->Iterations(FramesPerRun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(addFrameOnTimer, noise, bench::Scene::Noise)
    ->Iterations(FramesPerRun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vistrel

BENCHMARK_MAIN();
