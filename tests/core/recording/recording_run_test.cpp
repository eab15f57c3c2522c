// The recording run on a fake clock: when frames are taken, the delays and
// recorded time they carry into real GIF and stream files, the countdown,
// pauses and inserted text frames.
#include "recording/recording_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "overlay/elapsed_time.h"
#include "tests/core/gif/gif_test_frames.h"
#include "tests/core/recording/run_fixture.h"

namespace vistrel {
namespace {

using testing::DecodedGif;
using testing::flatPicture;

const Pixel Teal = makePixel(40, 160, 150);
const Pixel Orange = makePixel(230, 120, 30);

// A picture that differs everywhere from one frame to the next.
testing::Picture numberedPicture(int n) {
  return [n](int x, int y) {
    return makePixel((x * 7 + n * 40) & 0xFF, (y * 5 + n * 90) & 0xFF, (x + y + n * 60) & 0xFF);
  };
}

bool sameRect(const testing::DecodedFrame& frame, const DiffRect& rect) {
  return frame.left == rect.left && frame.top == rect.top && frame.width == rect.width && frame.height == rect.height;
}

class RecordingRunTest : public testing::RunFixture {};

TEST_F(RecordingRunTest, TakesTheFirstFrameOneIntervalAfterTheCountdown) {
  const struct {
    int maxfps;
    std::uint32_t firstFrameAt;  // ms after the start
  } cases[] = {
      {8, 3125},
      {1000, 3001},
      // Above 1000 the interval is 0: the deadline's own tick captures.
      {2000, 3000},
      // 0 and below count as 1.
      {0, 4000},
      {-7, 4000},
  };
  for (const auto& c : cases) {
    run.maxfps = c.maxfps;
    ASSERT_FALSE(start(".vrl").any);
    tickAt(c.firstFrameAt - 1);
    EXPECT_EQ(grabber.grabs, 0) << c.maxfps;
    EXPECT_FALSE(run.fpsAverageValid) << c.maxfps;
    tickAt(c.firstFrameAt);
    EXPECT_EQ(grabber.grabs, 1) << c.maxfps;
    EXPECT_EQ(run.recordedMs, c.firstFrameAt - 3000) << c.maxfps;
    EXPECT_EQ(endAndReadDelays(), std::vector<int>{static_cast<int>(c.firstFrameAt - 3000)}) << c.maxfps;
    grabber.grabs = 0;
  }
}

// The command-line recorder starts without a countdown, or with one of the
// length asked for; a resume counts down as long as the start did.
TEST_F(RecordingRunTest, ThePrerollLengthMovesTheFirstFrameAndTheResume) {
  for (const std::uint32_t preroll : {0u, 1500u}) {
    run.maxfps = 8;
    run.prerollMs = preroll;
    ASSERT_FALSE(start(".vrl").any);
    tickAt(preroll + 124);
    EXPECT_EQ(grabber.grabs, 0) << preroll;
    tickAt(preroll + 125);
    EXPECT_EQ(grabber.grabs, 1) << preroll;
    EXPECT_EQ(run.recordedMs, 125u) << preroll;
    pauseAt(preroll + 200);
    resumeAt(preroll + 1000);
    tickAt(preroll + 1000 + preroll + 124);
    EXPECT_EQ(grabber.grabs, 1) << preroll;
    tickAt(preroll + 1000 + preroll + 125);
    EXPECT_EQ(grabber.grabs, 2) << preroll;
    EXPECT_EQ(endAndReadDelays(), (std::vector<int>{125, 125})) << preroll;
    grabber.grabs = 0;
  }
}

TEST_F(RecordingRunTest, EveryTickCapturesAboveAThousandFramesPerSecond) {
  run.maxfps = 5000;
  ASSERT_FALSE(start(".vrl").any);
  tickAt(3000);
  // Two frames in the same millisecond count as 100 per second.
  EXPECT_DOUBLE_EQ(run.fpsAverage, 100.0);
  tickAt(3030);
  // The rate is that of the smoothed interval, a frame counting as 10 ms.
  EXPECT_NEAR(run.fpsAverage, 1000.0 / (10 * 0.9 + 30 * 0.1), 1e-9);
  ticksThrough(3300);
  EXPECT_EQ(grabber.grabs, 11);
  EXPECT_EQ(run.recordedMs, 300u);
  EXPECT_EQ(endAndReadDelays(), (std::vector<int>{0, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}));
}

TEST_F(RecordingRunTest, CountsDownInTheTitleAndThenShowsRecording) {
  ASSERT_FALSE(start(".vrl").any);
  const std::string name = run.lastfn.substr(run.lastfn.find_last_of("\\/") + 1);
  ticksThrough(3200);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"PREROLL: 3 - " + name + " - Vistrel", "PREROLL: 2 - " + name + " - Vistrel",
                                      "PREROLL: 1 - " + name + " - Vistrel", name + " - Vistrel [recording]"}));
  EXPECT_EQ(run.prerollEnd, 0u);
}

TEST_F(RecordingRunTest, RefreshesTheStatusEveryHalfSecondWhileStopped) {
  startTime = now;
  int due = 0;
  for (std::uint32_t t = 30; t <= 3000; t += 30) due += tickAt(t).statusDue ? 1 : 0;
  // Stopped: the clock only; the first tick is due at once.
  EXPECT_EQ(due, 6);
  EXPECT_TRUE(titles.empty());
  EXPECT_EQ(grabber.grabs, 0);
  EXPECT_FALSE(run.end(now).any);
  EXPECT_FALSE(run.end(now).any);
}

TEST_F(RecordingRunTest, AnUnreadableScreenChangesNoTimingAndKeepsTheLastFrame) {
  ASSERT_FALSE(start(".vrl").any);
  grabber.picture = flatPicture(Teal);
  tickAt(3125);
  grabber.fails = true;
  tickAt(3250);
  EXPECT_EQ(run.recordedMs, 125u);
  EXPECT_EQ(run.lastFrameTime, at(3125));
  // The pause snapshot is taken from the last frame that was really seen.
  run.pause(at(3260));
  ASSERT_TRUE(run.takePauseSnapshot());
  EXPECT_EQ(rowAddress(*run.pauseSnapshot, 10)[10], Teal);
  run.resume(at(3270));
  grabber.fails = false;
  tickAt(6400);
  EXPECT_EQ(run.recordedMs, 255u);
  EXPECT_EQ(endAndReadDelays(), (std::vector<int>{125, 130}));
}

// A title frame's duration travels with the first captured frame: in the
// GIF's pending delay, in the stream's first captured frame.
TEST_F(RecordingRunTest, TitleFrameDelays) {
  const struct {
    const char* extension;
    int titlems;
    bool captures;  // false: stopped during the countdown
    std::vector<int> delays;
  } cases[] = {
      // 1875 ms; the last frame, on show for no time, is given the
      // shortest delay players keep.
      {".gif", 1750, true, {188, 2}},
      {".vrl", 1750, true, {0, 0, 1875}},
      {".gif", 0, true, {2}},
      {".vrl", 0, true, {125}},
      // No delay is negative, whatever the settings file held.
      {".vrl", -5000, true, {0, 0, 0}},
      {".gif", -5000, true, {2, 2}},
      {".gif", 1750, false, {175}},
      // Stopped in the countdown, the stream ends the title with a copy.
      {".vrl", 1750, false, {0, 0, 1750}},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.extension) + " " + std::to_string(c.titlems) + (c.captures ? "" : " stop");
    run.options.prefs = RecordPrefs::TitleFrame;
    run.options.titlems = c.titlems;
    run.options.title = "Hello";
    ASSERT_FALSE(start(c.extension).any);
    ticksThrough(2000);
    if (c.captures) {
      grabber.picture = flatPicture(Teal);
      tickAt(3125);
    }
    const std::string path = run.lastfn;
    EXPECT_EQ(endAndReadDelays(), c.delays) << what;
    if (c.titlems == 1750 && std::string(c.extension) == ".gif") {
      // The title frame is the whole frame: white text on black.
      const DecodedGif decoded = testing::decodeGif(path);
      ASSERT_FALSE(decoded.frames.empty());
      const auto& title = decoded.frames[0];
      EXPECT_TRUE(sameRect(title, DiffRect{0, 0, 64, 48})) << what;
      int white = 0, black = 0;
      for (const Pixel pixel : title.screen) {
        white += (pixel & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
        black += (pixel & 0xFFFFFF) == 0 ? 1 : 0;
      }
      EXPECT_GT(white, 40) << what;
      EXPECT_EQ(white + black, 64 * 48) << what;
    }
  }
}

// A recording stopped before any frame reached its file would leave a GIF
// without an image (which viewers refuse) or an empty stream: the file is
// removed and the answer says that nothing was recorded. A title frame, or a
// text frame inserted during the countdown, is a frame: that file stays
// and reads.
TEST_F(RecordingRunTest, AStopBeforeTheFirstFrameRemovesTheFile) {
  enum class Before { Nothing, UnreadableScreen, Title, Inserted, EarlierFrames };
  const struct {
    const char* extension;
    Before before;
    bool removed;
  } cases[] = {
      {".gif", Before::Nothing, true},          {".vrl", Before::Nothing, true},
      {".gif", Before::UnreadableScreen, true}, {".vrl", Before::UnreadableScreen, true},
      {".gif", Before::Title, false},           {".vrl", Before::Title, false},
      {".gif", Before::Inserted, false},        {".vrl", Before::Inserted, false},
      {".gif", Before::EarlierFrames, false},   {".vrl", Before::EarlierFrames, false},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.extension) + " " + std::to_string(static_cast<int>(c.before));
    run.options.prefs = c.before == Before::Title ? RecordPrefs::TitleFrame : 0;
    run.options.title = "Hello";
    ASSERT_FALSE(start(c.extension).any) << what;
    const std::string path = run.lastfn;
    grabber.fails = c.before == Before::UnreadableScreen;
    if (c.before == Before::Inserted) {
      pauseAt(1000);
      insert("Early", 500);
      resumeAt(1500);
    }
    if (c.before == Before::EarlierFrames) {
      tickAt(3125);
      pauseAt(3200);
      resumeAt(4000);
    }
    // Stopped in the (last) countdown; the unreadable screen past its end.
    ticksThrough(c.before == Before::UnreadableScreen ? 4000 : 2500);
    const RunProblem problem = run.end(now);
    grabber.fails = false;
    EXPECT_EQ(problem.any, c.removed) << what << ": " << problem.message;
    EXPECT_EQ(std::filesystem::exists(path), !c.removed) << what;
    if (c.removed) {
      EXPECT_NE(problem.message.find("Nothing was recorded into \"" + path + "\""), std::string::npos) << what;
      EXPECT_NE(problem.message.find("removed"), std::string::npos) << what;
    } else {
      EXPECT_FALSE(fileDelays(path).empty()) << what;
    }
  }
}

// The picture goes to the file once it has been on show a second, and a
// pixel of it repeated every second after that, so that a recorder that dies
// leaves all but the last second; the delays still add up to the time.
TEST_F(RecordingRunTest, AnUnchangingScreenReachesTheGifFileEverySecondForTheWholeTime) {
  ASSERT_FALSE(start(".gif").any);
  grabber.picture = flatPicture(Orange);
  ticksThrough(3150);
  ASSERT_EQ(grabber.grabs, 1);
  const std::uint32_t beforeFirst = run.recordedMs;
  ticksThrough(9000);
  const std::uint32_t afterFirst = run.recordedMs - beforeFirst;
  ASSERT_GT(afterFirst, 5000u);
  const std::vector<int> delays = endAndReadDelays();
  EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), static_cast<int>(afterFirst / 10));
  ASSERT_GE(delays.size(), 5u);
  // A second to the nearest of the 125 ms ticks.
  for (std::size_t i = 0; i + 1 < delays.size(); ++i) {
    EXPECT_GE(delays[i], 93) << "frame " << i;
    EXPECT_LE(delays[i], 107) << "frame " << i;
  }
  EXPECT_LE(delays.back(), 107);
}

// When the seconds advance, a change that does not reach the time box goes
// out at once and the box follows as a frame of its own; a change that
// reaches it takes the box along.
TEST_F(RecordingRunTest, ElapsedTimeRidesWithChangesThatReachItsBox) {
  const DiffRect box{280, 224, 40, 16};  // "0:01" in a 320 x 240 frame
  const struct {
    const char* name;
    DiffRect change;
    std::vector<DiffRect> frames;  // after the first, whole one
    std::vector<int> delays;
  } cases[] = {
      // The change goes out with the shortest delay players keep, taken
      // from the box's frame.
      {"far", {10, 10, 20, 10}, {{10, 10, 20, 10}, box}, {90, 2, 8}},
      {"touching the box", {250, 200, 30, 24}, {{250, 200, 70, 40}}, {90, 10}},
      {"overlapping the box", {300, 230, 10, 5}, {box}, {90, 10}},
  };
  for (const auto& c : cases) {
    run.options.prefs = RecordPrefs::ElapsedTime;
    run.maxfps = 10;
    ASSERT_FALSE(start(".gif", 320, 240).any);
    grabber.picture = flatPicture(Teal);
    for (std::uint32_t t = 3100; t < 4000; t += 100) tickAt(t);
    const DiffRect change = c.change;
    const testing::Picture changed = [change](int x, int y) {
      const bool inside =
          x >= change.left && x < change.left + change.width && y >= change.top && y < change.top + change.height;
      return inside ? Orange : Teal;
    };
    grabber.picture = changed;
    tickAt(4000);  // 1000 ms recorded: the box shows 0:01
    tickAt(4100);
    const std::string path = run.lastfn;
    EXPECT_EQ(endAndReadDelays(), c.delays) << c.name;

    const DecodedGif decoded = testing::decodeGif(path);
    ASSERT_EQ(decoded.frames.size(), c.frames.size() + 1) << c.name;
    EXPECT_TRUE(sameRect(decoded.frames[0], DiffRect{0, 0, 320, 240})) << c.name;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_TRUE(sameRect(decoded.frames[i + 1], c.frames[i])) << c.name << " frame " << i + 1;
    }
    auto expected = testing::makeFrame(320, 240, changed);
    drawElapsedTime(expected.get(), 1, nullptr, 320, 240);
    EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames.back(), 320, *expected), 0) << c.name;
  }
}

TEST_F(RecordingRunTest, AutoStopFiresOnTheFrameThatPassesTheLimit) {
  const struct {
    std::uint32_t prefs;
    int stopafter;
    std::uint32_t stopsAt;  // recorded ms; 0: never
  } cases[] = {
      {RecordPrefs::AutoStop, 0, 125},
      {RecordPrefs::AutoStop, 500, 625},
      {RecordPrefs::AutoStop, 625, 750},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    run.options.prefs = c.prefs;
    run.options.stopafter = c.stopafter;
    ASSERT_FALSE(start(".vrl").any);
    EXPECT_FALSE(tickAt(3000).stopNow);
    std::uint32_t stoppedAt = 0;
    for (std::uint32_t t = 3125; t <= 4000 && stoppedAt == 0; t += 125) {
      if (tickAt(t).stopNow) stoppedAt = run.recordedMs;
    }
    EXPECT_EQ(stoppedAt, c.stopsAt) << c.stopafter;
    run.end(now);
  }
}

class PauseTest : public testing::RunFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(PauseTest, ExcludesThePauseAndTheNewCountdown) {
  ASSERT_FALSE(start(GetParam()).any);
  grabber.picture = numberedPicture(1);
  tickAt(3125);
  grabber.picture = numberedPicture(2);
  tickAt(3250);
  pauseAt(3300);
  EXPECT_FALSE(tickAt(5000).outputFailed);
  resumeAt(10000);
  titles.clear();
  tickAt(10030);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0].rfind("PREROLL: 3 - ", 0), 0u) << titles[0];
  tickAt(13124);
  EXPECT_EQ(grabber.grabs, 2);
  grabber.picture = numberedPicture(3);
  tickAt(13125);
  EXPECT_EQ(run.recordedMs, 375u);
  const bool gif = std::string(GetParam()) == ".gif";
  // GIF delays bring the file to the nearest hundredth of the time shown:
  // 125 ms, then 250 ms; the last frame, on show for no time, gets the
  // shortest delay players keep.
  const std::vector<int> expected = gif ? std::vector<int>{13, 12, 2} : std::vector<int>{125, 125, 125};
  EXPECT_EQ(endAndReadDelays(), expected);
}

INSTANTIATE_TEST_SUITE_P(Outputs, PauseTest, ::testing::Values(".gif", ".vrl"));

// Two text frames in one pause: the captured frame before them keeps its
// time up to the pause; the first is written, when the second arrives, with
// its duration; the second at the first change after the resume, with its
// duration and the time until that change.
TEST_F(RecordingRunTest, InsertedGifFramesCarryTheirDurations) {
  ASSERT_FALSE(start(".gif").any);
  grabber.picture = flatPicture(makePixel(200, 100, 48));
  tickAt(3125);
  pauseAt(3200);
  insert("One", 2000);
  insert("Two\nlines", 3000);
  run.insertDialogClosed(now = at(4000));
  resumeAt(6000);
  grabber.picture = flatPicture(Teal);
  tickAt(9125);
  const std::string path = run.lastfn;
  EXPECT_EQ(endAndReadDelays(), (std::vector<int>{8, 200, 312, 2}));

  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_EQ(decoded.frames.size(), 4u);
  // The text frame is the snapshot darkened by half, whole, under white text.
  const testing::DecodedFrame& text = decoded.frames[1];
  EXPECT_TRUE(sameRect(text, DiffRect{0, 0, 64, 48}));
  const Pixel corner = text.screen[0];
  EXPECT_NEAR(redOf(corner), 100, 8);
  EXPECT_NEAR(greenOf(corner), 50, 8);
  EXPECT_NEAR(blueOf(corner), 24, 8);
}

// In the stream each text frame is two frames: it appears at once, and its
// second copy carries its duration; the time from the last captured frame
// to the pause goes once, to the first text frame of the pause.
TEST_F(RecordingRunTest, InsertedStreamFramesCarryTheGapOnce) {
  ASSERT_FALSE(start(".vrl").any);
  tickAt(3125);
  tickAt(3250);
  pauseAt(3300);
  insert("One", 2000);
  insert("", 1000);
  run.insertDialogClosed(now = at(5000));
  now = at(6000);
  insert("Three", 1500);
  insert("Plain", 700, -1.0);
  run.insertDialogClosed(now = at(7000));
  resumeAt(8000);
  tickAt(11125);
  EXPECT_EQ(endAndReadDelays(), (std::vector<int>{125, 125, 0, 2050, 0, 1000, 0, 1500, 0, 700, 125}));
}

TEST_F(RecordingRunTest, TextFramesInsertedDuringTheCountdownHaveNoGap) {
  ASSERT_FALSE(start(".vrl").any);
  pauseAt(1000);
  insert("Early", 2000);
  // A negative duration is handed on and written as 0.
  insert("Backwards", -500);
  resumeAt(4000);
  tickAt(7125);
  pauseAt(7130);
  insert("Late", 100);
  EXPECT_EQ(endAndReadDelays(), (std::vector<int>{0, 2000, 0, 0, 125, 0, 105}));
}

// The hot key can resume while the insert dialog is still open; the dialog
// closing during the new countdown must not start the frame clock early.
TEST_F(RecordingRunTest, ADialogClosingAfterAResumeKeepsTheCountdownOut) {
  ASSERT_FALSE(start(".vrl").any);
  tickAt(3125);
  pauseAt(3200);
  ASSERT_TRUE(run.takePauseSnapshot());
  resumeAt(5000);
  EXPECT_FALSE(run.pauseSnapshot);
  run.insertDialogClosed(now = at(6000));
  tickAt(8124);
  EXPECT_EQ(grabber.grabs, 1);
  tickAt(8125);
  EXPECT_EQ(run.recordedMs, 250u);
  EXPECT_EQ(endAndReadDelays(), (std::vector<int>{125, 125}));
}

TEST_F(RecordingRunTest, EachRecordingSnapshotsItsOwnLastFrame) {
  const Pixel colours[] = {Orange, Teal};
  for (const Pixel colour : colours) {
    ASSERT_FALSE(start(".vrl").any);
    grabber.picture = flatPicture(colour);
    tickAt(3125);
    pauseAt(3200);
    EXPECT_EQ(run.insertCount, 0);
    ASSERT_TRUE(run.takePauseSnapshot());
    EXPECT_EQ(rowAddress(*run.pauseSnapshot, 0)[0], colour);
    EXPECT_EQ(rowAddress(*run.pauseSnapshot, 47)[63], colour);
    insert("x", 500);
    run.insertCount = 1;
    run.end(now);
    EXPECT_FALSE(run.pauseSnapshot);
    EXPECT_EQ(run.insertCount, 0);
    EXPECT_FALSE(run.captureBitmap);
  }
}

}  // namespace
}  // namespace vistrel
