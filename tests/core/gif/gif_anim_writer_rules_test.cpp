// The writer's file compared byte for byte with the rules applied plainly,
// pixel by pixel, over sequences that reach every path it takes: lookups
// through the table and without it, runs, unchanged areas, clipping and
// offsets, with and without transparency.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gif/gif_anim_writer.h"
#include "tests/core/gif/gif_reading.h"
#include "tests/core/gif/gif_test_frames.h"
#include "tests/core/gif/plain_gif_writer.h"

namespace vistrel {
namespace {

using testing::makeFrame;
using testing::PlainWrite;

// Title bar gradient, flat panels and text cells, scrolled by whole lines.
Pixel screenLike(int x, int y, int scroll) {
  if (y < 12) return makePixel(0x10 + x / 3, 0x40 + y * 5, 0xA0 + x / 5);
  if (x < 30) return (y / 11) % 2 == 0 ? makePixel(0xF0, 0xF0, 0xF0) : makePixel(0xE4, 0xE8, 0xEC);
  const int line = (y - 12) / 10 + scroll;
  const unsigned hash = static_cast<unsigned>(x / 6) * 2654435761u ^ static_cast<unsigned>(line) * 40503u;
  const int inX = x % 6, inY = (y - 12) % 10;
  if ((hash >> 7) % 5 == 0 || inY >= 8 || inX == 5 || ((hash >> (inY + inX)) & 3) != 0) {
    return makePixel(0xFF, 0xFF, 0xFF);
  }
  return line % 7 == 0 ? makePixel(0xA0, 0x20, 0x20) : makePixel(0x20, 0x20, 0x20);
}

std::unique_ptr<MemoryBitmap> randomFrame(int width, int height, std::uint32_t seed) {
  std::mt19937 random(seed);
  return makeFrame(width, height, [&](int, int) { return static_cast<Pixel>(random()); });
}

// Runs of a few colours whose low bits (and alpha) flicker at random.
std::unique_ptr<MemoryBitmap> fewColourFrame(int width, int height, std::uint32_t seed) {
  std::mt19937 random(seed);
  const Pixel colours[3] = {makePixel(0x20, 0x40, 0x60), makePixel(0xF8, 0xF8, 0xF8), makePixel(0x80, 0x10, 0x10)};
  return makeFrame(width, height, [&](int x, int y) { return colours[(x / 9 + y / 4) % 3] ^ (random() & 0x07030507); });
}

// A copy of frame with a few scattered pixels changed.
std::unique_ptr<MemoryBitmap> sprinkled(const PixelBitmap& frame, std::uint32_t seed) {
  std::mt19937 random(seed);
  return makeFrame(frame.getWidth(), frame.getHeight(), [&](int x, int y) {
    return random() % 23 == 0 ? static_cast<Pixel>(random()) : rowAddress(frame, y)[x];
  });
}

class GifWriterRulesTest : public ::testing::Test {
 protected:
  std::string path =
      testing::temporaryPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".gif");
  void TearDown() override { std::remove(path.c_str()); }

  // Writes the sequence with the real writer and compares its file with the
  // plain rules' bytes.
  void expectPlainBytes(int width, int height, int transparency, const std::vector<PlainWrite>& writes) {
    auto writer = beginGifAnim(path.c_str(), width, height, transparency);
    ASSERT_TRUE(writer);
    for (const PlainWrite& write : writes)
      writeGifFrame(writer.get(), *write.frame, write.x, write.y, write.delayMs, 0);
    ASSERT_TRUE(endGifAnim(std::move(writer)));
    const std::vector<std::uint8_t> got = testing::readFileBytes(path);
    const std::vector<std::uint8_t> want = testing::plainGifBytes(width, height, transparency, 0, writes);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got.size(), want.size());
    std::size_t first = 0;
    while (first < got.size() && first < want.size() && got[first] == want[first]) ++first;
    EXPECT_EQ(first, want.size()) << "the files differ from byte " << first;
  }
};

TEST_F(GifWriterRulesTest, SequencesOfVariedContentGiveThePlainRulesBytes) {
  // 320 x 200 frames are above the lookup table threshold, the smaller
  // rectangles below it.
  const int width = 320, height = 200;
  const auto screen0 = makeFrame(width, height, [](int x, int y) { return screenLike(x, y, 0); });
  const auto screen1 = makeFrame(width, height, [](int x, int y) { return screenLike(x, y, 1); });
  const auto screen1Sprinkled = sprinkled(*screen1, 5);
  const auto noise = randomFrame(width, height, 11);
  const auto fewColours = fewColourFrame(width, height, 13);
  const auto smallNoise = randomFrame(40, 30, 17);
  const auto smallText = makeFrame(96, 24, [](int x, int y) { return screenLike(x + 40, y + 30, 3); });
  const auto pastTheEdge =
      makeFrame(60, 50, [](int x, int y) { return screenLike(x, y, 2) ^ (x == y ? 0x808080 : 0); });
  const auto lowBitsOnly =
      makeFrame(width, height, [&](int x, int y) { return rowAddress(*screen0, y)[x] ^ 0x00070307; });
  const auto oneColour = makeFrame(250, 180, [](int, int) { return makePixel(0x33, 0x66, 0x99); });
  for (int transparency : {GifTransparencyOff, GifTransparencyOn}) {
    SCOPED_TRACE(::testing::Message() << "transparency " << transparency);
    expectPlainBytes(width, height, transparency,
                     {
                         {screen0.get(), 0, 0, 100},
                         {screen1.get(), 0, 0, 40},
                         {screen1Sprinkled.get(), 0, 0, 40},
                         {smallText.get(), 40, 30, 250},
                         {noise.get(), 0, 0, 100},
                         {smallNoise.get(), 7, 101, 30},
                         {screen0.get(), 0, 0, 100},
                         {screen0.get(), 0, 0, 100},
                         {pastTheEdge.get(), 290, 170, 100},
                         {smallText.get(), width, 0, 100},
                         {lowBitsOnly.get(), 0, 0, 100},
                         {fewColours.get(), 0, 0, 100},
                         {oneColour.get(), 33, 17, 100},
                         {screen1.get(), 0, 0, 100},
                     });
  }
}

TEST_F(GifWriterRulesTest, FirstFramesOfEveryKindGiveThePlainRulesBytes) {
  // The first frame with transparency has no copy of earlier pixels to
  // compare with; each kind of content starts a file of its own.
  const auto noise = randomFrame(300, 160, 23);
  const auto fewColours = fewColourFrame(300, 160, 29);
  const auto smallText = makeFrame(96, 24, [](int x, int y) { return screenLike(x, y, 0); });
  for (int transparency : {GifTransparencyOff, GifTransparencyOn}) {
    for (const MemoryBitmap* frame : {noise.get(), fewColours.get(), smallText.get()}) {
      SCOPED_TRACE(::testing::Message() << "transparency " << transparency << ", " << frame->getWidth() << " x "
                                        << frame->getHeight());
      expectPlainBytes(300, 160, transparency, {{frame, 12, 9, 100}, {frame, 0, 0, 100}});
    }
  }
}

}  // namespace
}  // namespace vistrel
