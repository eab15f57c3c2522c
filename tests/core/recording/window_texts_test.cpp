// The title bar and status line texts for each state of the run.
#include "recording/window_texts.h"

#include <gtest/gtest.h>

#include "tests/core/recording/run_fixture.h"

namespace vistrel {
namespace {

constexpr std::uint32_t Now = 500000;

struct TitleCase {
  const char* name;
  RecorderState state;
  std::string lastfn;
  std::int64_t prerollFromNow;  // prerollEnd - Now; INT64_MIN for 0
  std::string title;
  bool countdownEnds;  // prerollEnd is cleared
};

constexpr std::int64_t NoCountdown = INT64_MIN;

TEST(TitleText, ShowsTheCountdownTheFileAndTheState) {
  const std::string longBase(150, 'n');
  // 99 bytes, then a two-byte character that the 100-byte cut would split.
  const std::string splitBase = std::string(99, 'a') + "\xC3\xA9" + "z.gif";
  const TitleCase cases[] = {
      {"stopped", RecorderState::Stopped, "C:\\rec\\clip.gif", NoCountdown, "Vistrel v1.25 [stopped]", false},
      {"countdown of 3", RecorderState::Recording, "C:\\rec\\clip.gif", 3000, "PREROLL: 3 - clip.gif - Vistrel", false},
      {"rounded up", RecorderState::Recording, "C:\\rec\\clip.gif", 2001, "PREROLL: 3 - clip.gif - Vistrel", false},
      {"two left", RecorderState::Recording, "C:\\rec\\clip.gif", 2000, "PREROLL: 2 - clip.gif - Vistrel", false},
      {"last ms", RecorderState::Recording, "C:\\rec\\clip.gif", 1, "PREROLL: 1 - clip.gif - Vistrel", false},
      {"deadline reached", RecorderState::Recording, "C:\\rec\\clip.gif", 0, "clip.gif - Vistrel [recording]", true},
      {"deadline passed", RecorderState::Recording, "C:\\rec\\clip.gif", -40, "clip.gif - Vistrel [recording]", true},
      {"recording", RecorderState::Recording, "C:\\rec\\clip.gif", NoCountdown, "clip.gif - Vistrel [recording]",
       false},
      {"paused", RecorderState::Paused, "C:\\rec\\clip.gif", NoCountdown, "clip.gif - Vistrel [paused]", false},
      // A pause during the countdown shows no countdown and keeps it.
      {"paused in countdown", RecorderState::Paused, "C:\\rec\\clip.gif", 1500, "clip.gif - Vistrel [paused]", false},
      {"forward slashes", RecorderState::Recording, "/home/u/rec/take.vrl", NoCountdown,
       "take.vrl - Vistrel [recording]", false},
      {"no separator", RecorderState::Recording, "take.vrl", NoCountdown, "take.vrl - Vistrel [recording]", false},
      {"long base name", RecorderState::Recording, "C:\\rec\\" + longBase, NoCountdown,
       std::string(100, 'n') + " - Vistrel [recording]", false},
      {"long name in countdown", RecorderState::Recording, "C:\\rec\\" + longBase, 3000,
       "PREROLL: 3 - " + std::string(100, 'n') + " - Vistrel", false},
      {"cut before a split character", RecorderState::Paused, splitBase, NoCountdown,
       std::string(99, 'a') + " - Vistrel [paused]", false},
  };
  for (const TitleCase& c : cases) {
    RecordingRun run(testing::memoryBitmap);
    run.state = c.state;
    run.lastfn = c.lastfn;
    run.prerollEnd = c.prerollFromNow == NoCountdown ? 0 : static_cast<std::uint32_t>(Now + c.prerollFromNow);
    const std::uint32_t before = run.prerollEnd;
    const std::string title = titleText(run, Now);
    EXPECT_EQ(title, c.title) << c.name;
    EXPECT_LE(title.size(), 255u) << c.name;
    EXPECT_EQ(run.prerollEnd, c.countdownEnds ? 0u : before) << c.name;
    run.state = RecorderState::Stopped;
  }
}

class StatusText : public testing::RunFixture {};

TEST_F(StatusText, ShowsSizeOutputTimeAndRate) {
  const struct {
    const char* name;
    const char* extension;
    RecorderState state;
    std::int64_t prerollFromNow;
    std::uint32_t recordedMs;
    bool rateKnown;
    double rate;
    const char* status;
  } cases[] = {
      {"recording", ".gif", RecorderState::Recording, NoCountdown, 65000, true, 7.94, "640x480 GIF 1:05 @ 7.9fps"},
      {"paused", ".gif", RecorderState::Paused, NoCountdown, 65000, true, 7.94, "Paused - 640x480 GIF 1:05 @ 7.9fps"},
      {"countdown", ".vrl", RecorderState::Recording, 2500, 0, false, 0, "PREROLL: 3 - 640x480 VRL 0:00"},
      {"countdown over", ".vrl", RecorderState::Recording, 0, 3599999, true, 100, "640x480 VRL 59:59 @ 100.0fps"},
      {"an hour", ".gif", RecorderState::Recording, NoCountdown, 3600000, true, 0.24, "640x480 GIF 60:00 @ 0.2fps"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(start(c.extension, 640, 480).any);
    run.state = c.state;
    run.prerollEnd = c.prerollFromNow == NoCountdown ? 0 : static_cast<std::uint32_t>(Now + c.prerollFromNow);
    run.recordedMs = c.recordedMs;
    run.fpsAverageValid = c.rateKnown;
    run.fpsAverage = c.rate;
    // The capture bitmap's size counts, not the window's.
    EXPECT_EQ(statusText(run, Now, 320, 240), c.status) << c.name;
    run.end();
  }
  EXPECT_EQ(statusText(run, Now, 320, 240), "");
}

TEST_F(StatusText, UsesTheWindowsSizeWithoutACaptureBitmap) {
  run.state = RecorderState::Paused;
  EXPECT_EQ(statusText(run, Now, 318, 238), "Paused - 318x238 0:00");
  run.state = RecorderState::Stopped;
}

}  // namespace
}  // namespace vistrel
