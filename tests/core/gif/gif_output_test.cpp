// GifOutput: the pending frame, the changed rectangle and the delays it
// carries, checked through giflib's decoder.
#include "gif/gif_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/fill.h"
#include "tests/core/gif/gif_reading.h"
#include "tests/core/gif/gif_test_frames.h"

namespace vistrel {
namespace {

using testing::DecodedGif;
using testing::makeFrame;

Pixel background(int x, int y) { return makePixel(0x20 + (x % 4) * 16, 0x30, 0x40 + (y % 3) * 32); }

// Parameterised test names hold a '/' before the parameter's name.
std::string fileNameOf(std::string testName) {
  for (char& c : testName) {
    if (c == '/') c = '-';
  }
  return testName;
}

class GifOutputTest : public ::testing::TestWithParam<int> {
 protected:
  std::string path = testing::temporaryPath(
      "output-" + fileNameOf(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".gif");
  void TearDown() override { std::remove(path.c_str()); }
  std::unique_ptr<GifOutput> open(int width, int height, int repeat = 0) {
    return openGifOutput(path.c_str(), width, height, GetParam(), repeat);
  }
};

TEST_P(GifOutputTest, UnchangedFramesOnlyLengthenThePendingFrame) {
  auto output = open(32, 20);
  ASSERT_TRUE(output);
  const auto first = makeFrame(32, 20, background);
  // Differences below the top five bits of a channel do not count.
  const auto same = makeFrame(32, 20, [](int x, int y) { return background(x, y) ^ 0x07070707; });
  const auto changed = makeFrame(32, 20, [](int x, int y) {
    return x >= 5 && x < 9 && y >= 11 && y < 14 ? makePixel(255, 255, 0) : background(x, y);
  });
  addGifFrame(*output, *first, 40);
  addGifFrame(*output, *same, 100);
  addGifFrame(*output, *first, 120);
  addGifFrame(*output, *changed, 90);
  output->pendingDelayMs += 7;
  ASSERT_TRUE(output->close());

  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), 2u);
  // The time before the first frame is not counted; the first frame was on
  // show for 100 + 120 + 90 ms.
  EXPECT_EQ(decoded.frames[0].delayHundredths, 31);
  EXPECT_EQ(decoded.frames[0].width, 32);
  EXPECT_EQ(decoded.frames[0].height, 20);
  EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[0], 32, *first), 0);
  // Then only the changed rectangle, on show for no time: the shortest
  // delay players keep.
  EXPECT_EQ(decoded.frames[1].left, 5);
  EXPECT_EQ(decoded.frames[1].top, 11);
  EXPECT_EQ(decoded.frames[1].width, 4);
  EXPECT_EQ(decoded.frames[1].height, 3);
  EXPECT_EQ(decoded.frames[1].delayHundredths, MinPlayedGifDelayHundredths);
  EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[1], 32, *changed), 0);
}

TEST_P(GifOutputTest, EveryChangeIsShownAsItWasCaptured) {
  const int width = 48, height = 30;
  auto output = open(width, height);
  ASSERT_TRUE(output);
  std::vector<std::unique_ptr<MemoryBitmap>> frames;
  for (int n = 0; n < 8; ++n) {
    // A cursor-sized block moves; a counter in one corner changes now and
    // then; the rest stays.
    frames.push_back(makeFrame(width, height, [n](int x, int y) {
      if (x >= 3 * n && x < 3 * n + 5 && y >= n && y < n + 6) return makePixel(250, 250, 250);
      if (x >= 40 && y >= 24 && n / 3 % 2 == 1) return makePixel(200, 20, 20);
      return background(x, y);
    }));
  }
  std::vector<int> changes;
  for (std::size_t n = 0; n < frames.size(); ++n) {
    addGifFrame(*output, *frames[n], 50);
    if (n % 3 == 2) addGifFrame(*output, *frames[n], 50);  // a repeated frame
  }
  ASSERT_TRUE(output->close());

  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), frames.size());
  for (std::size_t n = 0; n < frames.size(); ++n) {
    std::string where;
    EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[n], width, *frames[n], &where), 0) << n << " " << where;
    const int expectedDelay = n + 1 == frames.size() ? MinPlayedGifDelayHundredths : (n % 3 == 2 ? 10 : 5);
    EXPECT_EQ(decoded.frames[n].delayHundredths, expectedDelay) << n;
  }
}

// Delays are whole hundredths, and players show one below two hundredths as
// ten. Each delay brings the file's time to the nearest hundredth of the
// time shown so far, at least two: so a screen changing every 125 ms plays
// in its recorded time instead of 4 % fast, a frame on show for 5 ms takes
// its second hundredth from the next one, and a frame longer than one delay
// holds goes on as a repeated pixel.
TEST_P(GifOutputTest, TheFilePlaysInTheTimeShown) {
  auto output = open(8, 8);
  ASSERT_TRUE(output);
  const auto light = makeFrame(8, 8, [](int, int) { return makePixel(240, 240, 240); });
  const auto dark = makeFrame(8, 8, [](int, int) { return makePixel(10, 10, 10); });
  const int shownMs[] = {125, 125, 125, 125, 125, 125, 125, 125, 5, 125, 700000, 125};
  const int expected[] = {13, 12, 13, 12, 13, 12, 13, 12, 2, 11, MaxGifDelayHundredths, 10000, 13};
  addGifFrame(*output, *light, 0);
  for (std::size_t n = 0; n + 1 < std::size(shownMs); ++n)
    addGifFrame(*output, n % 2 == 0 ? *dark : *light, shownMs[n]);
  lengthenPending(*output, shownMs[std::size(shownMs) - 1]);
  ASSERT_TRUE(output->close());

  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), std::size(expected));
  for (std::size_t n = 0; n < std::size(expected); ++n) EXPECT_EQ(decoded.frames[n].delayHundredths, expected[n]) << n;
  // The long frame's rest repeats one pixel of what it shows.
  const testing::DecodedFrame& rest = decoded.frames[11];
  EXPECT_EQ(std::vector<int>({rest.left, rest.top, rest.width, rest.height}), std::vector<int>({0, 0, 1, 1}));
  EXPECT_EQ(rest.screen, decoded.frames[10].screen);
}

// Whatever the times, no delay is below two hundredths, and once a short
// frame has been followed by an ordinary one the file's time is the time
// shown to within half a hundredth.
TEST_P(GifOutputTest, ShortFramesBorrowFromTheNextAndTheSumHolds) {
  auto output = open(4, 4);
  ASSERT_TRUE(output);
  const auto light = makeFrame(4, 4, [](int, int) { return makePixel(240, 240, 240); });
  const auto dark = makeFrame(4, 4, [](int, int) { return makePixel(10, 10, 10); });
  std::uint32_t seed = 12345;
  const auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  std::vector<long long> shownTotals;  // after each frame that settles the account
  std::vector<bool> settles;
  long long shown = 0;
  addGifFrame(*output, *light, 0);
  for (int n = 0; n < 400; ++n) {
    // Short frames (the box's own frame, a text frame of no duration) come
    // one or two at a time between frames of ordinary length.
    const bool shortFrame = n % 5 == 1 || n % 5 == 2;
    const int ms = shortFrame ? next(20) : 40 + next(200);
    shown += ms;
    shownTotals.push_back(shown);
    settles.push_back(!shortFrame);
    addGifFrame(*output, n % 2 == 0 ? *dark : *light, ms);
  }
  ASSERT_TRUE(output->close());

  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), shownTotals.size() + 1);
  long long written = 0;
  for (std::size_t n = 0; n < shownTotals.size(); ++n) {
    EXPECT_GE(decoded.frames[n].delayHundredths, MinPlayedGifDelayHundredths) << n;
    written += decoded.frames[n].delayHundredths;
    if (settles[n]) {
      EXPECT_LE(std::llabs(written * 10 - shownTotals[n]), 5) << n;
    }
  }
}

// A still screen is written after about a second and goes on as a pending
// one-pixel repeat: at the end, a repeat owed less than a playable delay is
// left out, so the file lasts the time shown (to the nearest hundredth)
// rather than the least delay more.
TEST_P(GifOutputTest, AStillEndIsWrittenOnlyForTheTimeItWasShown) {
  struct Case {
    std::vector<int> stillTicksMs;  // after the change, each a repeated frame
    std::vector<int> expected;      // the delays after the first picture's 5
  };
  const Case cases[] = {
      {{500, 500}, {100}},         // a second exactly: no repeat
      {{500, 505}, {101}},         // the tick nearest a second writes it
      {{500, 500, 10}, {100}},     // owed a hundredth: left out
      {{500, 500, 20}, {100, 2}},  // owed the least delay: written
      {{400, 400, 400, 300}, {120, 30}},
      {{1000, 1000, 1000, 1000}, {100, 100, 100, 100}},
  };
  const auto first = makeFrame(8, 8, [](int, int) { return makePixel(240, 240, 240); });
  const auto still = makeFrame(8, 8, [](int, int) { return makePixel(10, 10, 10); });
  for (const Case& c : cases) {
    auto output = open(8, 8);
    ASSERT_TRUE(output);
    addGifFrame(*output, *first, 0);
    addGifFrame(*output, *still, 50);
    for (int ms : c.stillTicksMs) addGifFrame(*output, *still, ms);
    ASSERT_TRUE(output->close());
    const DecodedGif decoded = testing::decodeGif(path);
    ASSERT_TRUE(decoded.ok);
    std::vector<int> delays;
    for (std::size_t n = 1; n < decoded.frames.size(); ++n) delays.push_back(decoded.frames[n].delayHundredths);
    EXPECT_EQ(decoded.frames[0].delayHundredths, 5);
    EXPECT_EQ(delays, c.expected) << c.stillTicksMs.size() << " ticks, the last " << c.stillTicksMs.back();
  }
}

TEST_P(GifOutputTest, TheStepHalvesLetTheCallerWidenTheChange) {
  auto output = open(20, 10);
  ASSERT_TRUE(output);
  auto frame = makeFrame(20, 10, background);
  DiffRect diff;
  ASSERT_TRUE(startGifStep(*output, *frame, 30, diff));
  EXPECT_EQ(diff.left, 0);
  EXPECT_EQ(diff.width, 20);
  finishGifStep(*output, *frame, diff);

  // A change at the top; the caller draws a box at the bottom right and
  // widens the change to cover it before it becomes pending.
  rowAddress(*frame, 1)[2] = makePixel(255, 0, 0);
  ASSERT_TRUE(startGifStep(*output, *frame, 40, diff));
  EXPECT_EQ(diff.left, 2);
  EXPECT_EQ(diff.top, 1);
  fillRect(frame.get(), 15, 7, 5, 3, makePixel(0, 0, 0), 1.0f, Copy);
  diff = DiffRect{2, 1, 18, 9};
  finishGifStep(*output, *frame, diff);
  // An unchanged frame does not start a step.
  EXPECT_FALSE(startGifStep(*output, *frame, 25, diff));
  EXPECT_EQ(output->pendingDelayMs, 25);
  ASSERT_TRUE(output->close());

  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), 2u);
  EXPECT_EQ(decoded.frames[0].delayHundredths, 4);
  EXPECT_EQ(decoded.frames[1].left, 2);
  EXPECT_EQ(decoded.frames[1].width, 18);
  // 25 ms, and the 5 the first delay left over: 65 ms in all.
  EXPECT_EQ(decoded.frames[1].delayHundredths, 3);
  EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[1], 20, *frame), 0);
}

TEST_P(GifOutputTest, FlushPendingCutsThePendingRectangleToThePicture) {
  auto output = open(16, 8);
  ASSERT_TRUE(output);
  const auto frame = makeFrame(16, 8, background);
  output->setPending(*frame, DiffRect{0, 0, 16, 8});
  output->pending = DiffRect{-3, -2, 10, 30};
  output->flushPending();
  EXPECT_EQ(output->pending.width, 0);
  EXPECT_EQ(output->pendingDelayMs, 0);
  // Nothing pending: nothing more is written.
  output->flushPending();
  ASSERT_TRUE(output->close());
  EXPECT_FALSE(output->close());

  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.frames[0].left, 0);
  EXPECT_EQ(decoded.frames[0].top, 0);
  EXPECT_EQ(decoded.frames[0].width, 7);
  EXPECT_EQ(decoded.frames[0].height, 8);
}

TEST_P(GifOutputTest, ClosingWithoutFramesLeavesAnEmptyGifAndDestroyingCloses) {
  {
    auto output = open(5, 5);
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->close());
    EXPECT_TRUE(testing::parseGifStream(testing::readFileBytes(path)).wellFormed);
  }
  {
    auto output = open(5, 5, 1);
    ASSERT_TRUE(output);
    addGifFrame(*output, *makeFrame(5, 5, background), 10);
  }
  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.frames.size(), 1u);
}

TEST_P(GifOutputTest, AFailedWriteIsReportedAndCloseAnswersFalse) {
  std::FILE* seed = std::fopen(path.c_str(), "wb");
  ASSERT_NE(seed, nullptr);
  std::fclose(seed);
  // A stream opened for reading refuses every write.
  GifOutput output(beginGifAnimOnFile(std::fopen(path.c_str(), "rb"), 8, 8, GetParam()), 0);
  ASSERT_TRUE(output.writer);
  const auto first = makeFrame(8, 8, background);
  const auto second = makeFrame(8, 8, [](int x, int y) { return background(y, x); });
  addGifFrame(output, *first, 10);
  EXPECT_FALSE(output.writeFailed());
  addGifFrame(output, *second, 10);
  EXPECT_TRUE(output.writeFailed());
  EXPECT_FALSE(output.close());
}

INSTANTIATE_TEST_SUITE_P(Transparency, GifOutputTest, ::testing::Values(GifTransparencyOff, GifTransparencyOn),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param != 0 ? "On" : "Off"; });

}  // namespace
}  // namespace vistrel
