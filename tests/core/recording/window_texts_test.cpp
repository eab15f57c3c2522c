// The title bar and status line texts for each state of the run.
#include "recording/window_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "tests/core/capture_stream/memory_sink.h"
#include "tests/core/recording/run_fixture.h"

namespace vistrel {
namespace {

// Checks the wording of the title bar, the status line and byte sizes against tables of expected
// strings. The title cases fill the fields of a bare run by hand, while the status table starts a
// real recording for each row and then overwrites the fields the text is made from. In both tables
// countdown ends are placed relative to Now, which is passed as the present time; start, end and
// the ticks go by the fixture's own clock. Two further tests drive recordings with ticks, one
// comparing the line with the file on disk, the other watching for the note about dropped frames.
constexpr std::uint32_t Now = 500000;

struct TitleCase {
  const char* name;
  RecorderState state;
  std::string lastfn;
  std::int64_t prerollFromNow;  // prerollEnd - Now; INT64_MIN for 0
  std::string title;
  bool countdownEnds;  // prerollEnd is cleared
};

// A value apart from every offset in the tables is needed because an offset of 0 is a case of its
// own: a deadline that falls exactly at Now. In the run itself, a prerollEnd of 0 means that no
// countdown is running.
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
    // The sum is made in 64 bits and then narrowed, so negative offsets work: -40 gives 499960, a
    // deadline just passed. Time left is shown in whole seconds rounded up, so 2001 ms reads 3 and
    // 2000 ms reads 2.
    run.prerollEnd = c.prerollFromNow == NoCountdown ? 0 : static_cast<std::uint32_t>(Now + c.prerollFromNow);
    // Kept because titleText may change the run: while recording, it clears a deadline that has
    // been reached. The paused row with 1500 ms left must still hold 501500 afterwards.
    const std::uint32_t before = run.prerollEnd;
    const std::string title = titleText(run, Now);
    EXPECT_EQ(title, c.title) << c.name;
    // The longest row comes to 123 bytes: 13 for the countdown, 100 for the cut name and 10 for
    // the ending.
    EXPECT_LE(title.size(), 255u) << c.name;
    EXPECT_EQ(run.prerollEnd, c.countdownEnds ? 0u : before) << c.name;
    // The state was set by hand with no recording started, so it is put back before the run is
    // destroyed.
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
      {"recording", ".gif", RecorderState::Recording, NoCountdown, 65000, true, 7.94,
       "640x480 GIF 1:05 @ 7.9fps 0 bytes"},
      {"paused", ".gif", RecorderState::Paused, NoCountdown, 65000, true, 7.94,
       "Paused - 640x480 GIF 1:05 @ 7.9fps 0 bytes"},
      {"countdown", ".vrl", RecorderState::Recording, 2500, 0, false, 0, "PREROLL: 3 - 640x480 VRL 0:00 0 bytes"},
      {"countdown over", ".vrl", RecorderState::Recording, 0, 3599999, true, 100,
       "640x480 VRL 59:59 @ 100.0fps 0 bytes"},
      {"an hour", ".gif", RecorderState::Recording, NoCountdown, 3600000, true, 0.24,
       "640x480 GIF 60:00 @ 0.2fps 0 bytes"},
  };
  for (const auto& c : cases) {
    // Every pass starts a new recording on the same run, which the end call at the bottom of the
    // loop makes possible. The case's values are stored after start, so nothing start sets can
    // replace them.
    ASSERT_FALSE(start(c.extension, 640, 480).any);
    run.state = c.state;
    run.prerollEnd = c.prerollFromNow == NoCountdown ? 0 : static_cast<std::uint32_t>(Now + c.prerollFromNow);
    // Milliseconds are dropped, not rounded: 3599999 reads 59:59. Minutes run on past the hour, so
    // 3600000 reads 60:00.
    run.recordedMs = c.recordedMs;
    // Without a known rate the line leaves out the whole "@ ...fps" part, as the countdown row
    // expects.
    run.fpsAverageValid = c.rateKnown;
    run.fpsAverage = c.rate;
    // The capture bitmap's size counts, not the window's.
    EXPECT_EQ(statusText(run, Now, 320, 240), c.status) << c.name;
    run.end(now);
  }
  // The last pass ended its recording, and a stopped run has no status line.
  EXPECT_EQ(statusText(run, Now, 320, 240), "");
}

// The size at the end of the line is the file's on disk: the GIF's frames
// reach the system as they are written, and a stream's bytes once its
// writer has handed them over and they are drained.
TEST_F(StatusText, EndsWithTheSizeOfTheFileSoFar) {
  for (const char* extension : {".gif", ".vrl"}) {
    SCOPED_TRACE(extension);
    ASSERT_FALSE(start(extension, 200, 120).any);
    int frame = 0;
    // Red shifts by 13 with each frame, so successive pictures differ. The lambda refers to this
    // pass's frame counter, so no tick may use it once the pass is over; the next pass sets a new
    // picture first. Blue needs no mask, as x below 200 and y below 120 keep x ^ y under 256.
    grabber.picture = [&frame](int x, int y) { return makePixel((x * 7 + frame * 13) & 0xFF, (y * 5) & 0xFF, x ^ y); };
    for (std::uint32_t offset = 3030; offset <= 3030 + 60 * 130; offset += 130) {
      tickAt(offset);
      ++frame;
    }
    // Finishing comes before the size is read, as bytes still on their way could make the file
    // grow between file_size and statusText.
    if (run.streamWriter) {
      ASSERT_TRUE(run.streamWriter->finish());
    }
    const std::uintmax_t onDisk = std::filesystem::file_size(run.lastfn);
    ASSERT_GT(onDisk, 20000u);
    const std::string status = statusText(run, now, 200, 120);
    const std::string size = byteSizeText(onDisk);
    ASSERT_GE(status.size(), size.size());
    // The space in front is compared too, so that a wrong "119.5 KB" cannot pass for "19.5 KB".
    EXPECT_EQ(status.substr(status.size() - size.size() - 1), " " + size) << status;
    run.end(now);
  }
}

// A stream whose disk does not keep up drops frames, and the line says so
// until a group's worth of frames has been kept again.
TEST_F(StatusText, SaysWhenTheStreamIsDroppingFrames) {
  ASSERT_FALSE(start(".vrl", 64, 48).any);
  std::vector<unsigned char> bytes;
  auto sink = std::make_unique<testing::GatedSink>(bytes);
  // Taken before the sink is moved into the writer, which owns it from then on; the reference
  // holds only as long as that writer does.
  testing::GatedSink& gate = *sink;
  CaptureStreamParameters parameters{64, 48};
  // With a limit of one byte, the minimum of two groups alone decides how many frames are held.
  parameters.maxHeldFrameBytes = 1;
  run.streamWriter = CaptureStreamWriter::create(std::move(sink), parameters);
  const auto dropping = [this] { return statusText(run, now, 64, 48).find("(dropping frames)") != std::string::npos; };
  // Two groups' records at the least; the gate keeps them all.
  const int held = 2 * DefaultFramesPerGroup;
  std::uint32_t offset = 3030;
  // Counts grabs, not ticks. The first held frames must not raise the note, and each of the three
  // after them must.
  for (; grabber.grabs < held + 3; offset += 130) {
    tickAt(offset);
    EXPECT_EQ(dropping(), grabber.grabs > held) << grabber.grabs << " frames";
  }
  // The gate has to open before finish, which needs the held records to get through.
  gate.openGate();
  ASSERT_TRUE(run.streamWriter->finish());
  for (const int kept = grabber.grabs + DefaultFramesPerGroup; grabber.grabs < kept; offset += 130) tickAt(offset);
  EXPECT_FALSE(dropping()) << statusText(run, now, 64, 48);
  run.end(now);
}

// 1075 bytes are 1.0498 KB and read 1.0, while 1076 are 1.0508 and read 1.1. 1048535 bytes would
// round to 1024.0 KB, so they move up to 1.0 MB. TB is the last unit, so larger sizes just grow in
// digits.
TEST(ByteSizeText, RoundsToATenthOfTheLargestUnitBelowTheSize) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},      {1, "1 byte"},          {1023, "1023 bytes"},   {1024, "1.0 KB"},
      {1075, "1.0 KB"},    {1076, "1.1 KB"},       {1048524, "1023.9 KB"}, {1048535, "1.0 MB"},
      {1258291, "1.2 MB"}, {1288490189, "1.2 GB"}, {5ULL << 40, "5.0 TB"}, {UINT64_MAX, "16777216.0 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(byteSizeText(c.bytes), c.text) << c.bytes;
}

// With no recording started, the size comes from the arguments, and the format and byte size are
// left out.
TEST_F(StatusText, UsesTheWindowsSizeWithoutACaptureBitmap) {
  run.state = RecorderState::Paused;
  EXPECT_EQ(statusText(run, Now, 318, 238), "Paused - 318x238 0:00");
  // TearDown calls end on this run, which never started, so the state set by hand is taken back
  // first.
  run.state = RecorderState::Stopped;
}

}  // namespace
}  // namespace vistrel
