// The recording run's clock over long simulated runs: the frame rate on a
// timer that fires every 31 ms (as the 30 ms window timer does on a real
// system), what a stall does to it, and a twenty-minute GIF with the
// elapsed-time box whose delays must add up to the time recorded.
#include "recording/recording_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "overlay/elapsed_time.h"
#include "tests/core/gif/gif_test_frames.h"
#include "tests/core/recording/run_fixture.h"

namespace vistrel {
namespace {

constexpr std::uint32_t TickMs = 31;

class RecordingRunTimingTest : public testing::RunFixture {
 protected:
  // Ticks every TickMs from the start through offset ms after it.
  void ticksEvery31MsThrough(std::uint32_t offset) {
    const std::uint32_t first = (now - startTime) / TickMs * TickMs + TickMs;
    for (std::uint32_t t = first; t <= offset; t += TickMs) tickAt(t);
  }
};

// A frame is due a frame interval after the last one was due, not after it
// was taken, so the coarse timer costs no frames (timed from the frame
// taken, this timer gave 8.1 frames a second for 10, every fourth tick; 10.8
// for 15; 16.1 for 20 and 30). The delays stay the real times between the
// ticks that took the frames.
TEST_F(RecordingRunTimingTest, TheRateHoldsTheCeilingOnA31MsTimer) {
  const struct {
    int maxfps;
    double rate;  // frames a second
  } cases[] = {
      {10, 10.0},
      {15, 15.0},
      {20, 20.0},
      {30, 30.0},
      // Above the timer's rate every tick takes a frame.
      {50, 1000.0 / TickMs},
  };
  for (const auto& c : cases) {
    run.maxfps = c.maxfps;
    ASSERT_FALSE(start(".vrl", 16, 8).any);
    ticksEvery31MsThrough(3000 + 60000);
    const double rate = grabber.grabs / 60.0;
    EXPECT_NEAR(rate, c.rate, 0.05) << c.maxfps;
    EXPECT_NEAR(run.fpsAverage, c.rate, 0.1 * c.rate) << c.maxfps;
    const std::vector<int> delays = endAndReadDelays();
    // The last picture once more when the last tick took no frame.
    ASSERT_GE(delays.size(), static_cast<std::size_t>(grabber.grabs)) << c.maxfps;
    ASSERT_LE(delays.size(), static_cast<std::size_t>(grabber.grabs) + 1) << c.maxfps;
    long long sum = 0;
    for (std::size_t n = 1; n < delays.size(); ++n) {
      EXPECT_EQ(delays[n] % static_cast<int>(TickMs), 0) << c.maxfps << " frame " << n;
      sum += delays[n];
    }
    EXPECT_EQ(sum + delays[0], run.recordedMs) << c.maxfps;
    grabber.grabs = 0;
  }
}

// A frame taken late by less than an interval is made up by the next one;
// once more than an interval behind (the machine stalled), the clock starts
// again from the late frame instead of catching up in a burst.
TEST_F(RecordingRunTimingTest, LatenessIsMadeUpUnlessMoreThanAnIntervalBehind) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> ticks;   // ms after the start
    std::vector<std::uint32_t> frames;  // the ticks that take a frame
  } cases[] = {
      {"on time", {3100, 3200, 3300, 3400}, {3100, 3200, 3300, 3400}},
      {"late by half an interval", {3100, 3200, 3350, 3400, 3450, 3500}, {3100, 3200, 3350, 3400, 3500}},
      // Not more than an interval behind: the frame owed comes at the next
      // tick.
      {"late by an interval", {3100, 3200, 3400, 3450, 3500}, {3100, 3200, 3400, 3450, 3500}},
      {"more than an interval behind", {3100, 3200, 3450, 3500, 3550, 3600, 3650}, {3100, 3200, 3450, 3550, 3650}},
  };
  for (const auto& c : cases) {
    run.maxfps = 10;
    ASSERT_FALSE(start(".vrl", 16, 8).any);
    std::vector<std::uint32_t> taken;
    for (const std::uint32_t t : c.ticks) {
      const int before = grabber.grabs;
      tickAt(t);
      if (grabber.grabs != before) taken.push_back(t);
    }
    EXPECT_EQ(taken, c.frames) << c.name;
    run.end(now);
  }
}

// The last picture stays on show until the stop, wherever the stop comes:
// the stream's delays add up to the time from the countdown's end to the
// stop (or the pause), with the title and the inserted frames, and so does
// the recorded time the run reports; the GIF's, which start at its first
// frame, to the same less the time before that frame.
TEST_F(RecordingRunTimingTest, TheLastPictureLastsUntilTheStop) {
  const struct {
    const char* name;
    int maxfps;
    std::uint32_t lastTick;  // ticks every 30 ms through this
    std::uint32_t pause;     // 0: none
    int insertMs;            // 0: none
    int titleMs;             // 0: no title frame
    std::uint32_t stop;
    long long streamMs;  // the stream's delays, all of them
    long long gifMs;     // the GIF's delays
  } cases[] = {
      // The first frame of 10 a second comes at 3120, of 1 a second at 4020.
      {"10 fps", 10, 5330, 0, 0, 0, 5345, 2345, 2345 - 120},
      {"1 fps, 950 ms after the last frame", 1, 12000, 0, 0, 0, 12950, 9950, 9950 - 1020},
      {"in a pause", 10, 4520, 4520, 0, 0, 9000, 1520, 1520 - 120},
      {"in a pause after an insert", 10, 4520, 4520, 1500, 0, 9000, 1520 + 1500, 1520 + 1500 - 120},
      {"after the title, before the first frame", 10, 3050, 0, 0, 1750, 3050, 1750 + 50, 1750 + 50},
  };
  for (const char* extension : {".vrl", ".gif"}) {
    for (const auto& c : cases) {
      const std::string what = std::string(extension) + ", " + c.name;
      run.maxfps = c.maxfps;
      run.options.prefs = c.titleMs != 0 ? RecordPrefs::TitleFrame : 0;
      run.options.titlems = c.titleMs;
      ASSERT_FALSE(start(extension, 16, 8).any) << what;
      // Every frame differs from the one before it.
      grabber.picture = [this](int, int) { return makePixel((now / 30) & 0xFF, 90, 200); };
      ticksThrough(c.lastTick);
      if (c.pause != 0) pauseAt(c.pause);
      if (c.insertMs != 0) insert("Inserted", c.insertMs);
      now = at(c.stop);
      const std::vector<int> delays = endAndReadDelays();
      long long sum = 0;
      for (const int delay : delays) sum += delay;
      if (std::string(extension) == ".vrl") {
        EXPECT_EQ(sum, c.streamMs) << what;
        // The time from the last frame to a pause with inserted frames is
        // the inserted frames' to carry; the recorded time leaves it out.
        if (c.insertMs == 0) {
          EXPECT_EQ(run.recordedMs + c.titleMs, c.streamMs) << what;
        }
      } else {
        EXPECT_LE(std::llabs(10 * sum - c.gifMs), 5) << what << ": " << 10 * sum;
      }
      grabber.grabs = 0;
    }
  }
}

// The box region of a 56 x 24 frame: wide enough for "20:00".
constexpr int Width = 56, Height = 24;
constexpr int BoxLeft = 8, BoxTop = 8;

// The box region's pixels as GIF frames are compared, keyed by pixelAt.
template <typename PixelAt>
std::string boxPixels(PixelAt pixelAt) {
  std::string bytes;
  for (int y = BoxTop; y < Height; ++y) {
    for (int x = BoxLeft; x < Width; ++x) {
      const Pixel p = pixelAt(x, y) & GifChangeMask;
      bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
  }
  return bytes;
}

// Twenty minutes at 10 frames a second with the elapsed-time box, over a
// screen that changes far from the box every half second, so that on every
// second the change and the box's new seconds come on the same frame and
// go out as two GIF frames. No delay may be below two hundredths (players
// show those as ten); the delays must add up to the time recorded after the
// first frame within a hundredth, and each second's box must appear when
// that second was recorded.
TEST_F(RecordingRunTimingTest, ATwentyMinuteGifWithTheTimeBoxPlaysInItsRecordedTime) {
  const Pixel Teal = makePixel(40, 160, 150);
  run.maxfps = 10;
  run.options.prefs = RecordPrefs::ElapsedTime;
  ASSERT_FALSE(start(".gif", Width, Height).any);
  const std::string path = run.lastfn;
  std::uint32_t firstFrameMs = 0;
  const std::uint32_t runMs = 3000 + 20 * 60 * 1000 + 200;
  for (std::uint32_t t = TickMs; t <= runMs; t += TickMs) {
    // A line printed every half second, in the top-left corner.
    const int line = static_cast<int>(t / 500);
    grabber.picture = [line, Teal](int x, int y) {
      return x < 4 && y < 4 ? makePixel(line * 37 & 0xFF, line * 91 & 0xFF, 255) : Teal;
    };
    tickAt(t);
    if (grabber.grabs == 1 && firstFrameMs == 0) firstFrameMs = run.recordedMs;
  }
  ASSERT_EQ(run.recordedMs / 1000, 1200u);
  EXPECT_NEAR(grabber.grabs / 1200.0, 10.0, 0.01);
  const std::vector<int> delays = endAndReadDelays();
  // The GIF does not count the time before its first frame.
  const long long recordedAfterFirst = run.recordedMs - firstFrameMs;

  long long sumMs = 0, playedMs = 0;
  for (std::size_t n = 0; n < delays.size(); ++n) {
    EXPECT_GE(delays[n], MinPlayedGifDelayHundredths) << n;
    sumMs += 10LL * delays[n];
    // As browsers and ffmpeg play it.
    playedMs += 10LL * (delays[n] < 2 ? 10 : delays[n]);
  }
  EXPECT_LE(std::llabs(sumMs - recordedAfterFirst), 10);
  EXPECT_EQ(playedMs, sumMs);

  // Which seconds each frame's box shows, from the boxes drawn alike.
  std::map<std::string, int> boxes;
  for (int s = 0; s <= 1200; ++s) {
    const auto reference = testing::makeFrame(Width, Height, [Teal](int, int) { return Teal; });
    drawElapsedTime(reference.get(), s, nullptr, Width, Height);
    boxes[boxPixels([&reference](int x, int y) { return rowAddress(*reference, y)[x]; })] = s;
  }
  const testing::DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), delays.size());
  int shown = -1;
  long long playedBefore = 0;
  for (const testing::DecodedFrame& frame : decoded.frames) {
    const auto box =
        boxes.find(boxPixels([&frame](int x, int y) { return frame.screen[static_cast<std::size_t>(y) * Width + x]; }));
    ASSERT_NE(box, boxes.end()) << "no box at " << playedBefore << " ms";
    if (box->second != shown) {
      EXPECT_EQ(box->second, shown + 1) << playedBefore;
      shown = box->second;
      // Seconds k show once k seconds are recorded: on the frame that
      // passes them (a frame interval and a tick at most), two hundredths
      // after the change that came with them.
      const long long recordedAt = playedBefore + firstFrameMs;
      EXPECT_GE(recordedAt, 1000LL * shown - 5) << shown;
      EXPECT_LE(recordedAt, 1000LL * shown + 100 + TickMs + 20 + 5) << shown;
    }
    playedBefore += 10LL * frame.delayHundredths;
  }
  EXPECT_EQ(shown, 1200);
}

}  // namespace
}  // namespace vistrel
