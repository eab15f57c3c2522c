// The recorder's command flow against a fake window: sequences of presses
// and ticks on a fake clock, each checked by the calls the window received
// (its title changes apart) and by the file written, read back with giflib's
// decoder or the independent stream walker.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "raster/memory_bitmap.h"
#include "recording/recording_controller.h"
#include "recording/run_problems.h"
#include "tests/core/capture_stream/memory_sink.h"
#include "tests/core/capture_stream/stream_walker.h"
#include "tests/core/gif/gif_reading.h"

namespace vistrel {
namespace {

constexpr char StoppedTitle[] = "Vistrel v1.25 [stopped]";
constexpr int CaptureWidth = 64;
constexpr int CaptureHeight = 48;

// Settings kept in a map, where the test can look at them. Numbers are stored as text but never
// read back: readInt gives the fallback whatever was written, so the controller runs on its
// defaults. Only texts come back.
class MemorySettings final : public SettingsStore {
 public:
  int readInt(const char*, int fallback) const override { return fallback; }
  std::string readText(const char* key, const char* fallback, std::size_t) const override {
    const auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
  }
  bool writeInt(const char* key, int value) const override { return writeText(key, std::to_string(value)); }
  bool writeText(const char* key, const std::string& value) const override {
    values[key] = value;
    return true;
  }

  // Mutable because the interface's write methods are const.
  mutable std::map<std::string, std::string> values;
};

// Different bytes in every pixel and every frame: nothing compresses.
Pixel noise(int x, int y, int frame) {
  // Each coordinate is multiplied by its own large odd number before mixing, so that neighbouring
  // pixels and successive frames get unrelated values.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(frame) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The top byte is set to 0xFF whatever the mixing gave; only the lower 24 bits vary.
  return static_cast<Pixel>(0xFF000000u | h);
}

// Each grab a new flat colour (every frame changes), or noise.
enum class Screen { Flat, Noise };

// Evaluated as (frame * 8) % 200, so the first channel runs from 40 to 232 in steps of 8 and
// starts again after 25 frames. Neighbouring frames always differ, but distant ones can be alike.
// Frame 4 gives 72.
Pixel flatColour(int frame) { return makePixel(40 + frame * 8 % 200, 80, 120); }

// The window: every call written down as a line, the texts kept apart.
class FakeView final : public RecorderView {
 public:
  bool chooseFile(const std::string& lastfn, RecordOptions& options, std::string* chosen) override {
    calls.push_back("choose " + lastfn);
    // The options are set before the answer is looked at, as a panel in the chooser would do, so
    // they change even when the choice is cancelled. The test's last check of prefs relies on
    // this.
    options.prefs = prefs;
    options.stopafter = stopafter;
    if (answer.empty()) return false;
    *chosen = answer;
    return true;
  }
  void showProblem(const std::string& message, ProblemKind kind) override {
    calls.push_back(std::string(kind == ProblemKind::NotStarted ? "not started: " : "in doubt: ") + message);
  }
  void showNotice(const std::string& sentence) override { calls.push_back("notice: " + sentence); }
  void enterRecordingLook() override { calls.push_back("enter"); }
  void leaveRecordingLook() override { calls.push_back("leave"); }
  void setTitle(const std::string& title) override {
    // A title set again and again is kept once. After the test clears the list, though, the next
    // title is recorded even if the window already shows it, so a sequence that expects no titles
    // expects no call to setTitle at all.
    if (titles.empty() || titles.back() != title) titles.push_back(title);
  }
  void setStatusText(const std::string& text) override { statuses.push_back(text); }
  void showControls(const RecorderControls& controls) override {
    // The flags are added in a set order, so that one string comparison checks the whole state.
    // The control constants further down must use the same words in the same order.
    std::string line = std::string("controls ") + controls.recordText;
    if (controls.stopEnabled) line += " stop";
    if (controls.insertShown) line += " insert";
    if (controls.statusShown) line += " status";
    if (controls.settingsShown) line += " settings";
    calls.push_back(line);
  }
  void runInsertDialog(RecordingRun& run) override {
    calls.push_back("insert dialog");
    // As the dialog's Insert does, with its duration and darkening.
    for (int insert = 0; insert < insertsPerDialog && run.pauseSnapshot; ++insert) {
      run.renderTextFrame("Hi", run.insertDurationMs, false, run.pauseSnapshot->getWidth(),
                          run.pauseSnapshot->getHeight(), run.insertAlpha);
      // The dialog does the counting, not renderTextFrame. The controller has to set the count
      // back, which the insert sequence checks at its end.
      run.insertCount += 1;
    }
  }
  PauseKeyGrab grabPauseKey() override {
    // The call is written down even when the key is refused, so a sequence can tell a refused key
    // from one that was never asked for.
    calls.push_back(keyTaken ? "grab key: taken" : "grab key");
    return keyTaken ? PauseKeyGrab::TakenByAnotherProgram : PauseKeyGrab::Held;
  }
  void releasePauseKey() override { calls.push_back("release key"); }
  void startTick() override { calls.push_back("tick start"); }
  void stopTick() override { calls.push_back("tick stop"); }
  bool grabFrame(PixelBitmap& frame, bool) override {
    // Counted before drawing, so the first picture is number 1 and the fourth is flatColour(4).
    // The insert sequence needs this to know the paused picture.
    ++grabs;
    for (int y = 0; y < frame.getHeight(); ++y) {
      Pixel* row = rowAddress(frame, y);
      for (int x = 0; x < frame.getWidth(); ++x)
        row[x] = screen == Screen::Noise ? noise(x, y, grabs) : flatColour(grabs);
    }
    return true;
  }
  CaptureSize captureSize() const override { return CaptureSize{CaptureWidth, CaptureHeight}; }
  // The controller's only time here is this number, which the test moves by hand, so the results
  // do not depend on how fast the test runs.
  std::uint32_t now() const override { return clock; }

  // What the chooser answers (empty: cancelled) and what its panel sets.
  std::string answer;
  std::uint32_t prefs = 0;
  int stopafter = 0;
  bool keyTaken = false;
  int insertsPerDialog = 2;
  Screen screen = Screen::Flat;

  // Starts well away from zero, so that a clock reading mistaken for a time since the start would
  // show.
  std::uint32_t clock = 500000;
  int grabs = 0;
  std::vector<std::string> calls;
  std::vector<std::string> titles;  // each change
  std::vector<std::string> statuses;
};

// Record and PressRecord press the same button. Record marks the first press, after which the
// stream may be given a disk that fills; PressRecord pauses and resumes.
enum class Act { Record, PressRecord, Insert, Stop, Close, PauseKey, TicksThrough };

struct Step {
  Act act;
  std::uint32_t at;  // ms after the first step; TicksThrough: every 30 ms up to it
};

// What a sequence's check may look at. The view and the controller are references into the running
// test, so an Outcome must not be kept beyond the check.
struct Outcome {
  std::string path;
  const FakeView& view;
  const RecordingController& controller;
  std::vector<unsigned char> sinkBytes;  // what a replaced stream sink received
};

struct Sequence {
  // Also the source of the test's name in gtest, so two sequences must still differ once blanks
  // and punctuation are removed.
  const char* name;
  const char* file;  // the chosen file's name in the test's folder; null: cancelled
  std::uint32_t prefs;
  int stopafter;
  bool keyTaken;
  Screen screen;
  std::vector<Step> steps;
  // The window's calls after the first step, titles and status lines left
  // out; "$path" stands for the chosen path, "$last" for the one before,
  // and a trailing '*' matches any end.
  std::vector<std::string> calls;
  // Every change of the title from the first step on.
  std::vector<std::string> titles;
  // Runs after the calls and titles were compared and before the controller is shut down, so a
  // file it reads must already have been finished by the sequence's own steps.
  std::function<void(const Outcome&)> check;
  // After the Record step: a disk that fills 200000 bytes into the stream.
  bool diskFills = false;
};

std::string replaced(std::string text, const std::string& token, const std::string& value) {
  // The search goes on behind the inserted value, so a value that contains the token is not
  // expanded again. The token must not be empty, as an empty one is found everywhere.
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
  return text;
}

bool matches(const std::string& expected, const std::string& actual) {
  if (!expected.empty() && expected.back() == '*')
    return actual.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
  return expected == actual;
}

// The titles of one whole countdown, one per second, and the recording title that follows. A
// sequence stopped during the countdown lists its titles itself, as it never reaches the last
// ones.
std::vector<std::string> countdownTitles(const std::string& name) {
  return {"PREROLL: 3 - " + name + " - Vistrel", "PREROLL: 2 - " + name + " - Vistrel",
          "PREROLL: 1 - " + name + " - Vistrel", name + " - Vistrel [recording]"};
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Puts the delays of all groups into one list, in file order, so that sums and counts take no
// notice of where a group ends.
std::vector<std::int32_t> streamDelays(const testing::Walk& walk) {
  std::vector<std::int32_t> delays;
  for (const testing::WalkedGroup& group : walk.groups)
    delays.insert(delays.end(), group.delays.begin(), group.delays.end());
  return delays;
}

const char RecordingControls[] = "controls [pause] stop status";
const char PausedControls[] = "controls [unpause] stop insert";
const char StoppedControls[] = "controls Record... settings";

// Built anew on each call. The test, its name and the number of tests are linked only by the
// index, so each call must give the same sequences in the same order.
std::vector<Sequence> sequences() {
  const std::string folder = std::filesystem::temp_directory_path().string();
  return {
      {"record then stop in the countdown: nothing recorded, the file removed and told",
       "countdown.gif",
       0,
       0,
       false,
       Screen::Flat,
       {{Act::Record, 0}, {Act::TicksThrough, 1500}, {Act::Stop, 1500}},
       {"choose $last", "enter", RecordingControls, "leave", StoppedControls,
        "in doubt: " + nothingRecordedProblem("$path", true)},
       {"PREROLL: 3 - countdown.gif - Vistrel", "PREROLL: 2 - countdown.gif - Vistrel", StoppedTitle},
       [](const Outcome& outcome) { EXPECT_FALSE(exists(outcome.path)); }},

      {"record, pause, insert twice, unpause, stop",
       "inserts.gif",
       0,
       0,
       false,
       Screen::Flat,
       {{Act::Record, 0},
        {Act::TicksThrough, 3600},
        {Act::PressRecord, 3600},
        {Act::Insert, 3700},
        {Act::PressRecord, 4000},
        {Act::TicksThrough, 7600},
        {Act::Stop, 7600}},
       {"choose $last", "enter", RecordingControls, PausedControls, "insert dialog", RecordingControls, "leave",
        StoppedControls},
       joined({countdownTitles("inserts.gif"),
               {"inserts.gif - Vistrel [paused]"},
               countdownTitles("inserts.gif"),
               {StoppedTitle}}),
       [](const Outcome& outcome) {
         const testing::DecodedGif gif = testing::decodeGif(outcome.path);
         ASSERT_TRUE(gif.ok);
         // Frames every 125 ms from 3125 (on the ticks at 3150, 3270, 3390
         // and 3510) and from 7125 after the second countdown, each a new
         // picture, with the two text frames between.
         const int before = 4;
         const int after = 4;
         // Resuming at 4000 starts a countdown that ends at 7000. Ticks now fall every 30 ms from
         // 4030, so the frames due at 7125, 7250, 7375 and 7500 are grabbed at 7150, 7270, 7390
         // and 7510. The next is due at 7625, after the stop.
         ASSERT_EQ(gif.frames.size(), static_cast<std::size_t>(before + 2 + after));
         for (int text = before; text < before + 2; ++text) {
           const testing::DecodedFrame& frame = gif.frames[static_cast<std::size_t>(text)];
           EXPECT_EQ(frame.width, CaptureWidth);
           EXPECT_EQ(frame.height, CaptureHeight);
           // The second stays on show until the first frame after the
           // countdown (the delays carry what their rounding drops).
           EXPECT_GE(frame.delayHundredths, RecordOptions::DefaultTitleMs / 10 - 3);
           // The second text frame may last up to 15 hundredths longer: the 150 ms from the
           // countdown's end at 7000 to the first grab at 7150.
           EXPECT_LE(frame.delayHundredths, RecordOptions::DefaultTitleMs / 10 + 3 + (text - before) * 15);
           // The paused picture (the fourth), darkened by half.
           const Pixel corner = frame.screen[0];
           const Pixel paused = flatColour(before);
           // The corner is compared because the text does not reach it. The margin of 4 allows for
           // the picture's colours having gone through a GIF palette.
           EXPECT_NEAR(redOf(corner), redOf(paused) / 2, 4);
           EXPECT_NEAR(blueOf(corner), blueOf(paused) / 2, 4);
         }
         // Neither the pause nor the countdown after it is in a delay.
         int total = 0;
         for (const testing::DecodedFrame& frame : gif.frames) total += frame.delayHundredths;
         // Beside the two texts there are 600 ms of recording before the pause and 600 ms after
         // the second countdown, 60 hundredths each. A countdown counted by mistake would add 300
         // and break the limit.
         EXPECT_LE(total, 2 * RecordOptions::DefaultTitleMs / 10 + 2 * 60);
         // Resuming must clear the count, or the next pause would begin with the inserts of this
         // one.
         EXPECT_EQ(outcome.controller.run().insertCount, 0);
       }},

      {"close while recording: the file is finished before the window goes",
       "closed.vrl",
       0,
       0,
       false,
       Screen::Flat,
       {{Act::Record, 0}, {Act::TicksThrough, 4000}, {Act::Close, 4000}},
       {"choose $last", "enter", RecordingControls, "leave", StoppedControls, "close: yes"},
       joined({countdownTitles("closed.vrl"), {StoppedTitle}}),
       [](const Outcome& outcome) {
         const testing::Walk walk = testing::walkStream(testing::readFileBytes(outcome.path));
         // An empty error means that the walker got through the whole stream. The controller has
         // not been shut down yet, so it was requestClose that finished the file.
         EXPECT_EQ(walk.error, "");
         const std::vector<std::int32_t> delays = streamDelays(walk);
         // On the ticks at 3150, 3270, 3390, 3510, 3630, 3750 and 3900; the
         // file holds each (and perhaps the last picture once more, to the
         // close).
         EXPECT_EQ(outcome.view.grabs, 7);
         EXPECT_GE(static_cast<int>(delays.size()), outcome.view.grabs);
         EXPECT_LE(static_cast<int>(delays.size()), outcome.view.grabs + 1);
         // Each delay is the time since the frame before, the first counted
         // from the countdown's end, and the last picture lasts until the
         // close: the file lasts the recorded time, up to the close.
         const long long total = std::accumulate(delays.begin(), delays.end(), 0LL);
         EXPECT_EQ(outcome.controller.run().recordedMs, 4000u - 3000u);
         EXPECT_EQ(total, 4000 - 3000);
       }},

      {"a cancelled chooser starts nothing and keeps the options",
       nullptr,
       RecordPrefs::ElapsedTime | RecordPrefs::BigFont,
       0,
       false,
       Screen::Flat,
       {{Act::Record, 0}, {Act::TicksThrough, 4000}},
       {"choose $last"},
       {},
       [](const Outcome& outcome) {
         // The ticks ran to 4000, beyond the three seconds of a countdown, so a recording started
         // by mistake would have grabbed frames by now.
         EXPECT_EQ(outcome.view.grabs, 0);
         EXPECT_TRUE(outcome.view.statuses.empty());
       }},

      {"a file that cannot be opened is told and nothing starts",
       "no-such-folder/clip.gif",
       0,
       0,
       false,
       Screen::Flat,
       {{Act::Record, 0}, {Act::TicksThrough, 4000}},
       {"choose $last", "not started: Vistrel could not open \"$path\" for writing: *"},
       {},
       [](const Outcome& outcome) {
         EXPECT_FALSE(exists(outcome.path));
         EXPECT_EQ(outcome.view.grabs, 0);
         EXPECT_TRUE(outcome.view.statuses.empty());
       }},

      {"a pause key held by another program: the recording goes on, the button pauses",
       "taken.gif",
       RecordPrefs::PauseHotkey,
       0,
       true,
       Screen::Flat,
       {{Act::Record, 0},
        {Act::TicksThrough, 3600},
        {Act::PressRecord, 3600},
        {Act::PressRecord, 3700},
        {Act::TicksThrough, 7000},
        {Act::Stop, 7000}},
       {"choose $last", "grab key: taken", "enter", RecordingControls, "notice: " + pauseKeyTakenNote(), PausedControls,
        RecordingControls, "leave", StoppedControls},
       joined({countdownTitles("taken.gif"),
               {"taken.gif - Vistrel [paused]"},
               countdownTitles("taken.gif"),
               {StoppedTitle}}),
       [](const Outcome& outcome) {
         // The loop below would pass on an empty list, so there must be at least one status line.
         ASSERT_FALSE(outcome.view.statuses.empty());
         const std::string note = " - " + pauseKeyTakenNote();
         for (const std::string& status : outcome.view.statuses) {
           // Compares the end of the line. The line must be at least as long as the note:
           // otherwise the unsigned difference wraps and compare throws.
           EXPECT_EQ(status.compare(status.size() - note.size(), note.size(), note), 0) << status;
         }
         EXPECT_TRUE(testing::decodeGif(outcome.path).ok);
       }},

      {"the pause key pauses and resumes, and does nothing once stopped",
       "key.vrl",
       RecordPrefs::PauseHotkey,
       0,
       false,
       Screen::Flat,
       {{Act::Record, 0},
        {Act::TicksThrough, 3600},
        {Act::PauseKey, 3600},
        {Act::PauseKey, 3700},
        {Act::Stop, 3800},
        {Act::PauseKey, 3900}},
       {"choose $last", "grab key", "enter", RecordingControls, PausedControls, RecordingControls, "leave",
        "release key", StoppedControls},
       joined({countdownTitles("key.vrl"),
               {"key.vrl - Vistrel [paused]", "PREROLL: 3 - key.vrl - Vistrel", StoppedTitle}}),
       [](const Outcome& outcome) {
         // The stop falls into the second countdown, yet the file stays, because the frames from
         // before the pause are in it. In the first sequence, stopped before any frame, it is
         // removed.
         EXPECT_EQ(testing::walkStream(testing::readFileBytes(outcome.path)).error, "");
         for (const std::string& status : outcome.view.statuses)
           EXPECT_EQ(status.find("Control+Alt+P"), std::string::npos);
       }},

      {"auto stop ends the recording on the tick that passes its time",
       "auto.vrl",
       RecordPrefs::AutoStop,
       1000,
       false,
       Screen::Flat,
       {{Act::Record, 0}, {Act::TicksThrough, 6000}},
       {"choose $last", "enter", RecordingControls, "leave", StoppedControls},
       joined({countdownTitles("auto.vrl"), {StoppedTitle}}),
       [](const Outcome& outcome) {
         const testing::Walk walk = testing::walkStream(testing::readFileBytes(outcome.path));
         EXPECT_EQ(walk.error, "");
         const std::vector<std::int32_t> delays = streamDelays(walk);
         ASSERT_FALSE(delays.empty());
         const long long total = std::accumulate(delays.begin(), delays.end(), 0LL);
         // The recording ends with the first tick beyond the limit, not on the limit itself.
         // Counted from the countdown's end at 3000, the tick at 4020 is 1020 ms in. Without the
         // last delay the total must still be within 1000.
         EXPECT_GT(total, 1000);
         EXPECT_LE(total - delays.back(), 1000);
       }},

      {"a write failing mid-way stops the recording and says what the file holds",
       "full.vrl",
       0,
       0,
       false,
       Screen::Noise,
       {{Act::Record, 0}, {Act::TicksThrough, 20000}},
       {"choose $last", "enter", RecordingControls, "leave", StoppedControls,
        "in doubt: Vistrel stopped recording into \"$path\" because writing failed: the disk is full (system code "
        "28).\n\n\"$path\" holds 200000 bytes on disk and can be read up to its last complete group: 4 groups of 32 "
        "frames (4.0 s)*"},
       joined({countdownTitles("full.vrl"), {StoppedTitle}}),
       [](const Outcome& outcome) {
         // The stream went into the replaced sink, so its bytes are walked here and not the file
         // at the chosen path.
         const testing::Walk walk = testing::walkStream(outcome.sinkBytes);
         EXPECT_EQ(outcome.sinkBytes.size(), 200000u);
         // Groups of a second: 8 frames 125 ms apart.
         ASSERT_EQ(walk.groups.size(), 4u);
         for (const auto& group : walk.groups) EXPECT_EQ(group.frameCount, 8);
         // The four complete groups can be read, and the walker then stops inside the one that the
         // full disk cut off.
         EXPECT_EQ(walk.error, "short payload");
         // At eight frames a second about 136 would be due between 3000 and 20000 ms. Far fewer
         // grabs show that the recording ended at the failed write and did not run on without a
         // file.
         EXPECT_LT(outcome.view.grabs, 80);
       },
       true},
  };
}

class RecordingControllerSequence : public ::testing::TestWithParam<std::size_t> {};

// Opens a controller on the fake window, plays the steps of one sequence on the fake clock, then
// compares state, settings, calls and titles before the sequence's own check looks at the file.
TEST_P(RecordingControllerSequence, GivesTheWindowItsCallsAndWritesTheFile) {
  const Sequence sequence = sequences()[GetParam()];
  SCOPED_TRACE(sequence.name);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vistrel-controller-test-" + std::to_string(GetParam()));
  // Clears what an earlier run may have left: a failed ASSERT returns before the removal at the
  // end of this test.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = sequence.file ? (folder / sequence.file).string() : std::string();

  FakeView view;
  view.answer = path;
  view.prefs = sequence.prefs;
  view.stopafter = sequence.stopafter;
  view.keyTaken = sequence.keyTaken;
  view.screen = sequence.screen;
  MemorySettings settings;
  RecordingController controller(view, settings, [](int width, int height) {
    return std::unique_ptr<PixelBitmap>(std::make_unique<MemoryBitmap>(width, height, 4));
  });
  const std::string lastfn = (folder / "last.gif").string();
  // Set by hand because the settings start empty. The chooser must be handed this name, which the
  // sequences call "$last".
  controller.run().lastfn = lastfn;
  controller.open();
  EXPECT_EQ(view.calls, (std::vector<std::string>{StoppedControls, "tick start"}));
  EXPECT_EQ(view.titles, std::vector<std::string>{StoppedTitle});
  // What opening does has been checked, so the lists are emptied and each sequence starts with its
  // first press.
  view.calls.clear();
  view.titles.clear();

  std::vector<unsigned char> sinkBytes;
  const std::uint32_t origin = view.clock;
  std::uint32_t ticked = 0;
  for (const Step& step : sequence.steps) {
    if (step.act == Act::TicksThrough) {
      // Ticks continue from the last one or from the last press and may end short of the step's
      // time: through 4000 from 0, the last tick is at 3990.
      for (std::uint32_t at = ticked + 30; at <= step.at; at += 30) {
        view.clock = origin + at;
        controller.tick();
        ticked = at;
      }
      continue;
    }
    view.clock = origin + step.at;
    // A press restarts the tick spacing, so the tick after a press at 4000 comes at 4030.
    ticked = step.at;
    switch (step.act) {
      case Act::Record:
      case Act::PressRecord:
        controller.pressRecord();
        // Only after the press does the run have a writer to replace. The sink takes 200000 bytes
        // and then fails, and the test for Act::Record keeps a later press from swapping the
        // writer again.
        if (step.act == Act::Record && sequence.diskFills) {
          // Groups written on the ticks that end them, so that the tick
          // that meets the full disk is known.
          CaptureStreamParameters parameters{CaptureWidth, CaptureHeight};
          parameters.maxWorkers = CompressOnCallersThread;
          controller.run().streamWriter =
              CaptureStreamWriter::create(std::make_unique<testing::RecordingSink>(sinkBytes, 200000), parameters);
        }
        break;
      case Act::Insert:
        controller.pressInsert();
        break;
      case Act::Stop:
        controller.pressStop();
        break;
      case Act::Close:
        // The answer goes into the same list as the window's calls, so the comparison also shows
        // that the recording was ended before the close was allowed.
        view.calls.push_back(controller.requestClose() ? "close: yes" : "close: no");
        break;
      case Act::PauseKey:
        controller.pauseKeyPressed();
        break;
      case Act::TicksThrough:
        // Handled before the switch; the case is here so that every Act is named.
        break;
    }
  }
  // Each sequence must bring the recorder to rest by its own steps, be it a stop, a close, a
  // limit, a failure or never having started.
  EXPECT_EQ(controller.run().state, RecorderState::Stopped);
  // The chosen name is kept at once, and the panel's options in any case.
  EXPECT_EQ(settings.values.count("lastfn"), sequence.file ? 1u : 0u);
  EXPECT_EQ(controller.run().lastfn, sequence.file ? path : lastfn);
  if (sequence.file) {
    EXPECT_EQ(settings.values["lastfn"], path);
  }
  // Holds for a cancelled chooser too, as the view sets the options before it gives its answer.
  EXPECT_EQ(controller.run().options.prefs, sequence.prefs);

  // An ASSERT, because the loop uses one index for both lists and would read past the end of the
  // shorter one.
  ASSERT_EQ(view.calls.size(), sequence.calls.size()) << ::testing::PrintToString(view.calls);
  for (std::size_t index = 0; index < view.calls.size(); ++index) {
    EXPECT_TRUE(matches(replaced(replaced(sequence.calls[index], "$path", path), "$last", lastfn), view.calls[index]))
        << "call " << index << ": " << view.calls[index];
  }
  EXPECT_EQ(view.titles, sequence.titles);
  sequence.check(Outcome{path, view, controller, sinkBytes});

  controller.shutdown();
  // Shutdown has to stop the tick that open started, and nothing may reach the window after that.
  EXPECT_EQ(view.calls.back(), "tick stop");
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Sequences, RecordingControllerSequence, ::testing::Range<std::size_t>(0, sequences().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // Test names may hold only letters and digits, so the sentence is
                           // turned into one word with capitals: "record then stop" becomes
                           // RecordThenStop. Blanks, commas, colons and apostrophes start a new
                           // capital, while other signs are just dropped, so "mid-way" becomes
                           // Midway.
                           std::string name = sequences()[info.param].name;
                           std::string identifier;
                           bool upper = true;
                           for (char c : name) {
                             if (c == ' ' || c == ',' || c == ':' || c == '\'') {
                               upper = true;
                               continue;
                             }
                             // The cast is needed because isalnum and toupper are undefined for
                             // negative values, which a plain char can have.
                             if (!std::isalnum(static_cast<unsigned char>(c))) continue;
                             identifier += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
                             upper = false;
                           }
                           return identifier;
                         });

// A chosen path longer than the settings keep is refused before anything
// is written, with the sentence the run's problems use.
TEST(RecordingController, RefusesAPathTooLongToKeep) {
  FakeView view;
  // The 2100 letters alone go beyond the limit of 2047, however short the temporary folder's path
  // is.
  view.answer = std::filesystem::temp_directory_path().string() + "/" + std::string(2100, 'f') + ".gif";
  MemorySettings settings;
  RecordingController controller(view, settings, [](int width, int height) {
    return std::unique_ptr<PixelBitmap>(std::make_unique<MemoryBitmap>(width, height, 4));
  });
  controller.pressRecord();
  // The controller was never opened, so no controls or tick lines come first, and the last file
  // name is still empty after "choose ". The refusal comes before the recording look, and the
  // checks below show that neither the settings nor the run took the path.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"choose ", "not started: " + pathTooLongProblem(view.answer, 2047)}));
  EXPECT_EQ(settings.values.count("lastfn"), 0u);
  EXPECT_EQ(controller.run().lastfn, "");
}

}  // namespace
}  // namespace vistrel
