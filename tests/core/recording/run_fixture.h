// A recording run under test: a fake clock, a grabber that paints a
// scripted picture, MemoryBitmap frames, and real output files in the
// temporary folder, read back with giflib's decoder and the independent
// stream walker.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording/recording_run.h"
#include "recording/window_texts.h"
#include "raster/memory_bitmap.h"
#include "tests/core/capture_stream/stream_walker.h"
#include "tests/core/gif/gif_reading.h"

namespace vistrel::testing {

using Picture = std::function<Pixel(int x, int y)>;

inline Picture flatPicture(Pixel colour) {
  return [colour](int, int) { return colour; };
}

// Paints picture into every frame, as the screen grab would; can be told to
// fail the way an unreadable screen does.
class ScriptedGrabber final : public FrameGrabber {
 public:
  bool grabFrame(PixelBitmap& frame) override {
    if (fails) return false;
    for (int y = 0; y < frame.getHeight(); ++y) {
      Pixel* row = rowAddress(frame, y);
      for (int x = 0; x < frame.getWidth(); ++x) row[x] = picture(x, y);
    }
    ++grabs;
    return true;
  }

  Picture picture = flatPicture(makePixel(40, 80, 120));
  bool fails = false;
  int grabs = 0;
};

inline std::unique_ptr<PixelBitmap> memoryBitmap(int width, int height) {
  return std::make_unique<MemoryBitmap>(width, height, 4);
}

// Parameterised test names hold a '/'.
inline std::string currentTestFileName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name) {
    if (c == '/') c = '-';
  }
  return name;
}

class RunFixture : public ::testing::Test {
 protected:
  explicit RunFixture(FrameBitmapFactory factory = memoryBitmap) : run(std::move(factory)) {}

  void TearDown() override {
    run.end(now);
    for (const std::string& path : written) std::remove(path.c_str());
  }

  // A file in the temporary folder for this test, removed afterwards.
  std::string pathFor(const std::string& extension) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vistrel-app-test-" + currentTestFileName() + "-" + std::to_string(written.size()) + extension))
            .string();
    written.push_back(path);
    return path;
  }

  RunProblem start(const std::string& extension, int width = 64, int height = 48) {
    run.lastfn = pathFor(extension);
    startTime = now;
    return run.start(width, height, now);
  }

  std::uint32_t at(std::uint32_t offset) const { return startTime + offset; }

  // One timer tick offset ms after the start, with the title refresh the
  // window makes when asked.
  TickOutcome tickAt(std::uint32_t offset) {
    now = at(offset);
    const TickOutcome outcome = run.captureTick(now, grabber);
    if (outcome.titleChanged) titles.push_back(titleText(run, now));
    return outcome;
  }

  // Ticks of the 30 ms timer after the present time, through offset.
  void ticksThrough(std::uint32_t offset) {
    for (std::uint32_t next = now - startTime + 30; next <= offset; next += 30) tickAt(next);
  }

  void pauseAt(std::uint32_t offset) { run.pause(now = at(offset)); }
  void resumeAt(std::uint32_t offset) { run.resume(now = at(offset)); }

  // An inserted text frame as the dialog makes it, on the snapshot.
  void insert(const char* text, int durationMs, double alpha = 0.5) {
    ASSERT_TRUE(run.takePauseSnapshot());
    run.renderTextFrame(text, durationMs, alpha < 0, run.pauseSnapshot->getWidth(), run.pauseSnapshot->getHeight(),
                        alpha < 0 ? 1.0 : alpha);
  }

  // The delays the file holds: ms for a stream, hundredths for a GIF.
  std::vector<int> fileDelays(const std::string& path) {
    std::vector<int> delays;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".vrl") == 0) {
      const Walk walk = walkStream(readFileBytes(path));
      EXPECT_EQ(walk.error, "");
      for (const WalkedGroup& group : walk.groups)
        delays.insert(delays.end(), group.delays.begin(), group.delays.end());
    } else {
      const DecodedGif decoded = decodeGif(path);
      EXPECT_TRUE(decoded.ok);
      for (const DecodedFrame& frame : decoded.frames) delays.push_back(frame.delayHundredths);
    }
    return delays;
  }

  // Ends the recording (expecting no problem) and reads its delays.
  std::vector<int> endAndReadDelays() {
    const std::string path = run.lastfn;
    const RunProblem problem = run.end(now);
    EXPECT_FALSE(problem.any) << problem.message;
    return fileDelays(path);
  }

  RecordingRun run;
  ScriptedGrabber grabber;
  std::uint32_t now = 1000000;
  std::uint32_t startTime = 0;
  std::vector<std::string> titles;  // as refreshed on the ticks' request
  std::vector<std::string> written;
};

}  // namespace vistrel::testing
