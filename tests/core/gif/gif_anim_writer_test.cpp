// GifAnimWriter: the bytes of the stream, palettes and transparency, and
// round trips through giflib's decoder.
#include "gif/gif_anim_writer.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gif/octree_quantiser.h"
#include "raster/blit.h"
#include "raster/sub_bitmap.h"
#include "tests/core/gif/gif_reading.h"
#include "tests/core/gif/gif_test_frames.h"
#include "tests/core/gif/plain_gif_writer.h"

namespace vistrel {
namespace {

using testing::DecodedGif;
using testing::GifBlock;
using testing::GifStream;
using testing::makeFrame;

using Bytes = std::vector<std::uint8_t>;

// The n-th colour of a set of distinct colours, each distinct in the top
// five bits of its channels.
Pixel distinctColour(int n) { return makePixel((n * 37 % 32) * 8 + 3, (n / 32) * 40 + 2, (n % 32) * 8 + 5); }

// A frame using exactly `colours` distinct colours.
std::unique_ptr<MemoryBitmap> frameOfColours(int width, int height, int colours) {
  // Colours are dealt out in reading order and start again after the last one, so the frame needs
  // at least `colours` pixels for the whole set to appear: 16 x 16 is just enough for 256. With
  // two or more colours, neighbours in a row always differ, so there are no runs.
  return makeFrame(width, height, [=](int x, int y) { return distinctColour((y * width + x) % colours); });
}

// Tests write a file through the writer, end it, and then read it back from disk. The helpers
// parse the file anew at each call, so a test that writes several files in a loop sees the latest
// one.
class GifWriterTest : public ::testing::Test {
 protected:
  // Naming the file after the running test keeps tests that run at the same time from overwriting
  // each other's output.
  std::string path =
      testing::temporaryPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".gif");
  // The result of remove is ignored, so a test that never created its file still passes.
  void TearDown() override { std::remove(path.c_str()); }

  // Matches come back in file order, so for graphic control extensions (0xF9) entry n belongs to
  // the n-th frame written. The blocks are copies and outlive the parsed stream.
  std::vector<GifBlock> blocksOf(int label) const {
    std::vector<GifBlock> found;
    // `blocks` is a data member of the temporary that parsed() returns, so the loop's reference
    // keeps the whole stream alive. Reaching the vector through a function that returns a
    // reference would leave it dangling before C++23.
    for (const GifBlock& block : parsed().blocks) {
      if (block.kind == GifBlock::Extension && block.label == label) found.push_back(block);
    }
    return found;
  }
  std::vector<GifBlock> images() const {
    std::vector<GifBlock> found;
    for (const GifBlock& block : parsed().blocks) {
      if (block.kind == GifBlock::Image) found.push_back(block);
    }
    return found;
  }
  // Call this after endGifAnim: until the stream is closed, part of the output may still sit in
  // the stdio buffer and the trailer is not there yet.
  GifStream parsed() const { return testing::parseGifStream(testing::readFileBytes(path)); }
};

TEST_F(GifWriterTest, WithoutFramesTheFileIsAValidEmptyGif) {
  // A failed begin is caught here too, since endGifAnim answers false for a null writer.
  ASSERT_TRUE(endGifAnim(beginGifAnim(path.c_str(), 300, 200, GifTransparencyOff)));
  // Sizes are 16 bits, low byte first: 300 is 44 + 1 * 256. The top bit of 0x77 is clear, so there
  // is no global colour table and each image has to bring its own.
  const Bytes expected = {'G', 'I', 'F', '8', '9', 'a', 44, 1, 200, 0, 0x77, 0, 0, 0x3B};
  EXPECT_EQ(testing::readFileBytes(path), expected);
  // Header, screen and trailer with no block between them is a complete
  // stream, though some decoders refuse a file without an image.
  EXPECT_TRUE(parsed().wellFormed);
}

TEST_F(GifWriterTest, OneFrameFollowsTheStreamTableByteForByte) {
  auto writer = beginGifAnim(path.c_str(), 260, 3, GifTransparencyOff);
  ASSERT_TRUE(writer);
  const auto frame = frameOfColours(3, 2, 2);
  // The frame ends exactly at the screen's edges (257 + 3 = 260 and 1 + 2 = 3), so nothing is cut
  // off. An x above 255 makes the high byte of the left position matter.
  ASSERT_TRUE(writeGifFrame(writer.get(), *frame, 257, 1, 250, 0));
  ASSERT_TRUE(endGifAnim(std::move(writer)));

  const GifStream stream = parsed();
  ASSERT_TRUE(stream.wellFormed);
  const Bytes header = {'G', 'I', 'F', '8', '9', 'a', 4, 1, 3, 0, 0x77, 0, 0};
  EXPECT_EQ(stream.header, header);
  ASSERT_EQ(stream.blocks.size(), 3u);
  const Bytes repeat = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  EXPECT_EQ(stream.blocks[0].raw, repeat);
  // 250 ms become 25 hundredths. The flags byte and the transparent index are both 0 without
  // transparency.
  const Bytes control = {0x21, 0xF9, 4, 0x00, 25, 0, 0, 0};
  EXPECT_EQ(stream.blocks[1].raw, control);
  const GifBlock& image = stream.blocks[2];
  ASSERT_EQ(image.kind, GifBlock::Image);
  // Left 257 is written as 1, 1. In the last byte 0x80 announces a local colour table, and its low
  // three bits, here 0, give 2 to the power 0 + 1 = 2 entries.
  const Bytes descriptor = {0x2C, 1, 1, 1, 0, 3, 0, 2, 0, 0x80};
  EXPECT_EQ(Bytes(image.raw.begin(), image.raw.begin() + 10), descriptor);
  // One bit would be enough for two colours, but GIF's LZW data starts at a code size of 2 or
  // more.
  EXPECT_EQ(image.minimumCodeSize, 2);
  // The palette is in tree order; both colours are in the table.
  ASSERT_EQ(image.colourTable.size(), 2u);
  // The mask drops the alpha byte, which a GIF table cannot hold. As the two colours differ,
  // finding each of them somewhere in a table of two accounts for both entries without fixing
  // their order.
  for (Pixel colour : {distinctColour(0), distinctColour(1)}) {
    EXPECT_TRUE(image.colourTable[0] == (colour & 0xFFFFFF) || image.colourTable[1] == (colour & 0xFFFFFF));
  }
}

// The caller counts showings while the file counts repeats after the first, so 3 is written as 2
// and 1 needs no block. The field has 16 bits: 65536 showings still fit as 65535, whereas 65537
// becomes 0, which means endless, just as 0 and negative counts do.
TEST_F(GifWriterTest, RepeatCountIsWrittenOnTheFirstFrameOnly) {
  struct Case {
    int repeatCount;
    int written;  // -1: no repeat block
  } cases[] = {{1, -1}, {0, 0}, {3, 2}, {2, 1}, {65536, 65535}, {65537, 0}, {-1, 0}};
  const auto frame = frameOfColours(4, 4, 3);
  for (const Case& c : cases) {
    auto writer = beginGifAnim(path.c_str(), 4, 4, GifTransparencyOff);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writeGifFrame(writer.get(), *frame, 0, 0, 100, c.repeatCount));
    // A different count with a later frame changes nothing.
    ASSERT_TRUE(writeGifFrame(writer.get(), *frame, 0, 0, 100, c.repeatCount == 1 ? 5 : 1));
    ASSERT_TRUE(endGifAnim(std::move(writer)));
    const std::vector<GifBlock> applications = blocksOf(0xFF);
    if (c.written < 0) {
      EXPECT_TRUE(applications.empty()) << c.repeatCount;
      continue;
    }
    ASSERT_EQ(applications.size(), 1u) << c.repeatCount;
    // `data` holds the sub-block contents without their length bytes, which is why the 0x0B and 3
    // seen in the raw block are absent here. The count follows the 1, low byte first.
    const Bytes expected = {'N',
                            'E',
                            'T',
                            'S',
                            'C',
                            'A',
                            'P',
                            'E',
                            '2',
                            '.',
                            '0',
                            1,
                            static_cast<std::uint8_t>(c.written & 0xFF),
                            static_cast<std::uint8_t>(c.written >> 8)};
    EXPECT_EQ(applications[0].data, expected) << c.repeatCount;
    EXPECT_EQ(parsed().blocks[0].label, 0xFF) << "the repeat block comes first";
  }
}

// The division rounds down (19 ms gives 1, 599999 ms gives 59999) and the result is then held
// within the limits: 0 ms is raised to 1, and 700000 ms, which would be 70000, is lowered to
// 60000.
TEST_F(GifWriterTest, DelaysAreHundredthsWithinOneAndSixtyThousand) {
  struct Case {
    int delayMs;
    int hundredths;
  } cases[] = {{1, 1}, {19, 1}, {25, 2}, {1000, 100}, {700000, 60000}, {599999, 59999}, {0, 1}};
  auto writer = beginGifAnim(path.c_str(), 4, 4, GifTransparencyOff);
  ASSERT_TRUE(writer);
  const auto frame = frameOfColours(4, 4, 3);
  for (const Case& c : cases) ASSERT_TRUE(writeGifFrame(writer.get(), *frame, 0, 0, c.delayMs, 1));
  ASSERT_TRUE(endGifAnim(std::move(writer)));
  const std::vector<GifBlock> controls = blocksOf(0xF9);
  ASSERT_EQ(controls.size(), std::size(cases));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // data[0] is the flags byte, and the delay follows low byte first: 60000 is read as 96 | 234
    // << 8.
    EXPECT_EQ(controls[i].data[1] | controls[i].data[2] << 8, cases[i].hundredths) << cases[i].delayMs;
  }
}

TEST_F(GifWriterTest, ColourTableSizeAndTransparentIndexFollowThePaletteSize) {
  // Transparency takes one more entry, and the total is rounded up to a power of two, at least 2.
  // The transparent index is the last entry of the rounded table, not the one after the colours: 4
  // colours need 5 entries, so the table has 8 and the index is 7.
  struct Case {
    int colours;
    int transparency;
    int tableEntries;
    int transparentIndex;  // as written in the graphic control extension
  } cases[] = {
      {1, GifTransparencyOff, 2, 0},     {2, GifTransparencyOff, 2, 0},      {3, GifTransparencyOff, 4, 0},
      {2, GifTransparencyOn, 4, 3},      {3, GifTransparencyOn, 4, 3},       {4, GifTransparencyOn, 8, 7},
      {128, GifTransparencyOff, 128, 0}, {128, GifTransparencyOn, 256, 255}, {255, GifTransparencyOn, 256, 255},
      {256, GifTransparencyOff, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.colours << " colours, transparency " << c.transparency);
    auto writer = beginGifAnim(path.c_str(), 16, 16, c.transparency);
    ASSERT_TRUE(writer);
    const auto frame = frameOfColours(16, 16, c.colours);
    ASSERT_TRUE(writeGifFrame(writer.get(), *frame, 0, 0, 10, 1));
    ASSERT_TRUE(endGifAnim(std::move(writer)));

    const std::vector<GifBlock> found = images();
    ASSERT_EQ(found.size(), 1u);
    const GifBlock& image = found[0];
    EXPECT_EQ(image.colourTable.size(), static_cast<std::size_t>(c.tableEntries));
    // Same rounding as the writer's: the smallest number of bits, from 1 up, whose table holds the
    // entries. The descriptor stores it less one, so 8 entries give 0x80 | 2.
    int bits = 1;
    while ((1 << bits) < c.tableEntries) ++bits;
    EXPECT_EQ(image.packed, 0x80 | (bits - 1));
    EXPECT_EQ(image.minimumCodeSize, bits < 2 ? 2 : bits);
    // Entries after the palette's colours are black.
    for (std::size_t i = static_cast<std::size_t>(c.colours); i < image.colourTable.size(); ++i) {
      EXPECT_EQ(image.colourTable[i], 0u) << i;
    }
    const std::vector<GifBlock> controls = blocksOf(0xF9);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].data[0], c.transparency != 0 ? 0x01 : 0x00);
    EXPECT_EQ(controls[0].data[3], c.transparentIndex);

    // The first frame shows every pixel exactly: none is transparent.
    const DecodedGif decoded = testing::decodeGif(path);
    ASSERT_TRUE(decoded.ok);
    // An index at or above the colour count would point at black padding or at the transparent
    // entry. On a first frame there is nothing underneath to show through.
    for (std::uint8_t index : decoded.frames[0].indices) {
      ASSERT_LT(index, c.colours);
    }
    EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[0], 16, *frame), 0);
  }
}

TEST_F(GifWriterTest, FramesAreCutToTheScreen) {
  auto writer = beginGifAnim(path.c_str(), 8, 6, GifTransparencyOff);
  ASSERT_TRUE(writer);
  const auto frame = frameOfColours(10, 10, 7);
  // Starting at or past the right or bottom edge writes nothing.
  EXPECT_FALSE(writeGifFrame(writer.get(), *frame, 8, 0, 10, 0));
  EXPECT_FALSE(writeGifFrame(writer.get(), *frame, 0, 6, 10, 0));
  // A negative position is refused outright; the frame is not clipped to the part that would be
  // visible.
  EXPECT_FALSE(writeGifFrame(writer.get(), *frame, -1, 0, 10, 0));
  // From (5, 2) on an 8 x 6 screen, 3 columns and 4 rows remain. The three refused calls before
  // this one must leave no image behind, so the file holds a single image.
  EXPECT_TRUE(writeGifFrame(writer.get(), *frame, 5, 2, 10, 0));
  ASSERT_TRUE(endGifAnim(std::move(writer)));

  const std::vector<GifBlock> found = images();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].left, 5);
  EXPECT_EQ(found[0].top, 2);
  EXPECT_EQ(found[0].width, 3);
  EXPECT_EQ(found[0].height, 4);
  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x) {
      // The decoded screen is indexed by screen position, the source frame by its own, hence the
      // shift by 5 and 2. Colours are compared in their top five bits.
      EXPECT_EQ(decoded.frames[0].screen[static_cast<std::size_t>((y + 2) * 8 + x + 5)] & 0xF8F8F8,
                rowAddress(*frame, y)[x] & 0xF8F8F8);
    }
  }
}

// Text on flat colours with a gradient band: far more than 256 colours
// outside the text.
Pixel screenContent(int x, int y, int phase) {
  // Text is tested first, so it also runs across the gradient band and breaks up the flat panels.
  // It occupies the first 8 of every 12 rows.
  if (y % 12 < 8 && ((x + phase) * 7 + y * 3) % 11 < 4) return makePixel(20, 20, 20);
  if (y < 20) return makePixel(x & 255, (y * 12 + phase) & 255, (x * 3) & 255);
  return x < 40 ? makePixel(0xF0, 0xF0, 0xF0) : makePixel(0x33, 0x66, 0x99);
}

TEST_F(GifWriterTest, ManyColoursMapToTheQuantisersChoice) {
  // 240 x 200 is above the lookup table threshold; 100 x 100 below it.
  for (auto [width, height] : {std::pair{240, 200}, std::pair{100, 100}}) {
    for (int transparency : {GifTransparencyOff, GifTransparencyOn}) {
      SCOPED_TRACE(::testing::Message() << width << " x " << height << ", transparency " << transparency);
      const auto frame = makeFrame(width, height, [](int x, int y) { return screenContent(x, y, 0); });
      auto writer = beginGifAnim(path.c_str(), width, height, transparency);
      ASSERT_TRUE(writer);
      ASSERT_TRUE(writeGifFrame(writer.get(), *frame, 0, 0, 100, 0));
      ASSERT_TRUE(endGifAnim(std::move(writer)));

      // The oracle gets the same pixels and the same limit as the writer: 255 colours with
      // transparency, because one of the 256 indices is kept for it. This checks how the writer
      // maps pixels, not whether the quantiser chooses good colours.
      OctreeQuantiser oracle(transparency != 0 ? 255 : 256);
      oracle.addBitmap(*frame);
      Pixel palette[256];
      // A nearly full palette shows that the frame really exercises colour reduction.
      ASSERT_GT(oracle.getPalette(palette), 200);
      const DecodedGif decoded = testing::decodeGif(path);
      ASSERT_TRUE(decoded.ok);
      int mismatches = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // The comparison is exact, not to five bits: both sides are palette colours, so choosing
          // a close but different entry counts as a mismatch.
          const Pixel want = palette[oracle.paletteIndexOf(rowAddress(*frame, y)[x])];
          if (decoded.frames[0].screen[static_cast<std::size_t>(y * width + x)] != want) ++mismatches;
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST_F(GifWriterTest, FramesRoundTripToFiveBitsWithAndWithoutTransparency) {
  for (int transparency : {GifTransparencyOff, GifTransparencyOn}) {
    SCOPED_TRACE(::testing::Message() << "transparency " << transparency);
    const int width = 64, height = 40;
    auto writer = beginGifAnim(path.c_str(), width, height, transparency);
    ASSERT_TRUE(writer);
    // A sequence of whole frames, each with few colours: text over a flat
    // background flickers in its low bits, a bar grows, a box changes colour.
    std::vector<std::unique_ptr<MemoryBitmap>> frames;
    // n stays below 6, so putting it in a channel's low three bits never alters the top five.
    // Between frames only the bar and the box change visibly. The frames are kept because they are
    // compared after the file is closed.
    for (int n = 0; n < 6; ++n) {
      frames.push_back(makeFrame(width, height, [n](int x, int y) {
        if (x >= 40 && y >= 25) return distinctColour(n * 5 + (x / 6));
        if (y % 10 < 6 && (x * 5 + y) % 9 < 3) return makePixel(0, 0, n);  // low bits only
        if (y < 4 && x < 8 * n) return makePixel(0x20, 0x40, 0xE0);        // a growing bar
        return makePixel(0xE0 | n, 0xE0, 0xE8 | (n & 3));
      }));
      ASSERT_TRUE(writeGifFrame(writer.get(), *frames.back(), 0, 0, 100, 0));
    }
    // A small rectangle on top, at its place on the screen.
    const auto patch = makeFrame(8, 5, [](int x, int y) { return distinctColour(100 + x + y); });
    ASSERT_TRUE(writeGifFrame(writer.get(), *patch, 20, 30, 100, 0));
    ASSERT_TRUE(endGifAnim(std::move(writer)));

    const DecodedGif decoded = testing::decodeGif(path);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), 7u);
    for (std::size_t n = 0; n < frames.size(); ++n) {
      std::string where;
      EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[n], width, *frames[n], &where), 0) << n << " " << where;
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inPatch = x >= 20 && x < 28 && y >= 30 && y < 35;
        // Outside the patch the last whole frame must still be on the screen, so this also checks
        // that a small image leaves its surroundings alone.
        const Pixel want = inPatch ? rowAddress(*patch, y - 30)[x - 20] : rowAddress(*frames.back(), y)[x];
        ASSERT_EQ(decoded.frames[6].screen[static_cast<std::size_t>(y * width + x)] & 0xF8F8F8, want & 0xF8F8F8);
      }
    }
    if (transparency != 0) {
      // Later frames leave most unchanged pixels transparent.
      const testing::DecodedFrame& second = decoded.frames[1];
      int transparent = 0;
      for (std::uint8_t index : second.indices) transparent += index == second.transparentIndex;
      // Frame 1 can differ from frame 0 in at most the box's 24 x 15 pixels and the bar's 8 x 4,
      // together 392 of 2560. Half is therefore a loose bound that leaves room for unchanged
      // pixels kept opaque.
      EXPECT_GT(transparent, width * height / 2);
    }
  }
}

// No pixel of the second frame changes in its top five bits, so its palette offers nothing but
// black at index 0. White cannot be shown by it and turns transparent. Black can be, so it goes to
// whichever index has the higher count: after ten whites the transparent count is -8 + 10 = 2
// against 0 for black, and black turns transparent as well.
TEST_F(GifWriterTest, ChangesBelowFiveBitsGiveOneBlackColourAndTheTransparentIndex) {
  const Pixel white = 0x00FFFFFF, black = 0;
  struct Case {
    std::vector<Pixel> row;
    std::vector<std::uint8_t> indices;
  } cases[] = {
      // Black keeps index 0 while the transparent index (from -8) has not
      // been used more often than it.
      {{white, white, white, white, white, black, black, white, black}, {1, 1, 1, 1, 1, 0, 0, 1, 0}},
      // Eight transparent whites bring the count level with black's: a tie
      // keeps black opaque.
      {{white, white, white, white, white, white, white, white, black, black}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
      {{white, white, white, white, white, white, white, white, white, white, black, black},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.row.size());
    const auto first = makeFrame(width, 1, [&](int x, int) { return c.row[static_cast<std::size_t>(x)]; });
    // The xor touches no bit above the low three of a channel, so the pixels differ in value yet
    // count as unchanged.
    const auto second =
        makeFrame(width, 1, [&](int x, int) { return c.row[static_cast<std::size_t>(x)] ^ 0x00070307; });
    auto writer = beginGifAnim(path.c_str(), width, 1, GifTransparencyOn);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writeGifFrame(writer.get(), *first, 0, 0, 100, 0));
    ASSERT_TRUE(writeGifFrame(writer.get(), *second, 0, 0, 100, 0));
    ASSERT_TRUE(endGifAnim(std::move(writer)));

    const std::vector<GifBlock> found = images();
    ASSERT_EQ(found.size(), 2u);
    // Comparing whole vectors also fixes the table at two entries: black, and the transparent
    // index 1 that the control extension must name.
    EXPECT_EQ(found[1].colourTable, (std::vector<Pixel>{0, 0}));
    EXPECT_EQ(found[1].minimumCodeSize, 2);
    EXPECT_EQ(blocksOf(0xF9)[1].data[3], 1);
    const DecodedGif decoded = testing::decodeGif(path);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.frames[1].indices, c.indices);
  }
}

TEST_F(GifWriterTest, UnchangedPixelsStayOpaqueOnlyWhenThePaletteShowsThemExactly) {
  // Frame 2 repaints a run of red over an unchanged run of the same red and
  // changes green pixels: red, being in the palette, keeps its index through
  // the run; the unchanged blue is not in the palette and turns transparent.
  const Pixel red = makePixel(200, 0, 0), green = makePixel(0, 200, 0), blue = makePixel(0, 0, 200);
  const std::vector<Pixel> before = {red, red, red, blue, blue, blue, blue, red};
  // Pixel 0 alone differs from the row before, so the second palette is built from green only. The
  // unchanged pixels, red and blue alike, are expected to come out as the transparent index.
  const std::vector<Pixel> after = {green, red, red, blue, blue, blue, blue, red};
  const auto first = makeFrame(8, 1, [&](int x, int) { return before[static_cast<std::size_t>(x)]; });
  const auto second = makeFrame(8, 1, [&](int x, int) { return after[static_cast<std::size_t>(x)]; });
  auto writer = beginGifAnim(path.c_str(), 8, 1, GifTransparencyOn);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writeGifFrame(writer.get(), *first, 0, 0, 100, 0));
  ASSERT_TRUE(writeGifFrame(writer.get(), *second, 0, 0, 100, 0));
  ASSERT_TRUE(endGifAnim(std::move(writer)));
  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  // One changed colour (green, index 0); n = 2, bits 1, transparent 1. The
  // unchanged reds look up green's leaf, which does not show them: 1.
  EXPECT_EQ(decoded.frames[1].indices, (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 1, 1, 1}));
  // The transparent pixels must let the first frame's reds and blues through, so the combined
  // picture still equals the second row.
  EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[1], 8, *second), 0);
}

TEST_F(GifWriterTest, TransparentIndicesFollowTheRulesPixelByPixel) {
  const int width = 120, height = 90;
  auto writer = beginGifAnim(path.c_str(), width, height, GifTransparencyOn);
  ASSERT_TRUE(writer);
  // What a viewer shows so far, kept by the test itself.
  MemoryBitmap screen(width, height, 1);
  clearBitmap(&screen, 0);
  struct Write {
    // The first write covers the whole screen, so later ones have known pixels beneath them. The
    // smaller rectangles test that earlier pixels are looked up at screen positions rather than
    // from the frame's own corner.
    int left, top, width, height, phase;
  } writes[] = {{0, 0, 120, 90, 0}, {0, 0, 120, 90, 1}, {10, 20, 70, 50, 2}, {0, 0, 120, 90, 3}, {30, 5, 90, 85, 5}};
  std::vector<std::vector<std::uint8_t>> expected;
  bool first = true;
  for (const Write& write : writes) {
    // A fixed pattern of five colours; a bar of two of them that grows (so
    // that unchanged pixels of those two compete with the transparent index,
    // and those of the other three become transparent); rows that change
    // only in their low bits; gradient rows with more colours than a palette
    // holds.
    const auto frame = makeFrame(write.width, write.height, [&](int x, int y) {
      // The pattern depends on screen coordinates, so a smaller rectangle lines up with what lies
      // under it and much of it is unchanged.
      const int sx = x + write.left, sy = y + write.top;
      const Pixel colours[5] = {makePixel(0, 0, 0), makePixel(0xF8, 0xF8, 0xF8), makePixel(0x30, 0x60, 0x90),
                                makePixel(0x90, 0x30, 0x60), makePixel(0x60, 0x90, 0x30)};
      if (sy % 17 == 0) return makePixel(sx * 2, sy * 3 + 1, (sx + sy + write.phase * 8) & 255);
      if (sx < write.phase * 15 + 20 && sy >= 30 && sy < 50) {
        return colours[(sx / 3 + sy / 2) % 2];
      }
      const Pixel base = colours[(sx / 7 + sy / 5) % 5];
      // The phase is at most 5 and fits in the low three bits, so these rows do not count as
      // changed.
      return sy % 9 == 4 ? base ^ static_cast<Pixel>(write.phase) : base;
    });
    OctreeQuantiser oracle(255);
    // This is a view of the part of the screen the frame will cover, so it must be used before the
    // blit below overwrites those pixels.
    const SubBitmap before(&screen, write.left, write.top, write.width, write.height);
    if (first) {
      oracle.addBitmap(*frame);
    } else {
      oracle.addChangedPixels(*frame, before, 0xF8F8F8);
    }
    Pixel palette[256] = {};
    // The extra one is the transparent entry; the last index of the rounded table is then passed
    // on as the transparent index.
    int colours = oracle.getPalette(palette) + 1;
    int bits = 1;
    while ((1 << bits) < colours) ++bits;
    // The expectation has to be worked out before the blit: afterwards the screen would equal the
    // frame and every pixel would look unchanged. The first frame passes null because nothing was
    // written before it.
    expected.push_back(testing::plainTransparentIndices(*frame, first ? nullptr : &screen, write.left, write.top,
                                                        oracle, palette, (1 << bits) - 1));
    ASSERT_TRUE(writeGifFrame(writer.get(), *frame, write.left, write.top, 100, 0));
    // The frame's own colours are stored, not the palette colours it was written with, so the next
    // frame is compared with the pixels that were handed in.
    blit(&screen, frame.get(), write.left, write.top, 0, 0, write.width, write.height, 1.0f, Copy);
    first = false;
  }
  ASSERT_TRUE(endGifAnim(std::move(writer)));
  const DecodedGif decoded = testing::decodeGif(path);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), expected.size());
  for (std::size_t n = 0; n < expected.size(); ++n) {
    EXPECT_EQ(decoded.frames[n].indices, expected[n]) << "frame " << n;
  }
}

TEST_F(GifWriterTest, WriteFailuresAreAnsweredAndRemembered) {
  {
    // A stream that cannot be written at all.
    std::FILE* seed = std::fopen(path.c_str(), "wb");
    // Creating the empty file first lets the reopening for reading succeed. A stream opened for
    // reading refuses writes.
    ASSERT_NE(seed, nullptr);
    std::fclose(seed);
    auto writer = beginGifAnimOnFile(std::fopen(path.c_str(), "rb"), 16, 16, GifTransparencyOff);
    ASSERT_TRUE(writer);
    // The failure shows with the first frame, not straight after begin. From then on it sticks:
    // later frames and the final close answer false.
    EXPECT_FALSE(gifWriteFailed(*writer));
    const auto frame = frameOfColours(16, 16, 5);
    EXPECT_FALSE(writeGifFrame(writer.get(), *frame, 0, 0, 100, 0));
    EXPECT_TRUE(gifWriteFailed(*writer));
    EXPECT_FALSE(writeGifFrame(writer.get(), *frame, 0, 0, 100, 0));
    EXPECT_FALSE(endGifAnim(std::move(writer)));
  }
  EXPECT_FALSE(endGifAnim(nullptr));
  EXPECT_FALSE(writeGifFrame(nullptr, *frameOfColours(2, 2, 2), 0, 0, 1, 0));
#if !defined(_WIN32)
  {
    // A stream with room for the first frame only.
    std::vector<char> memory(400);
    // `memory` is declared before the writer and so outlives it, which matters because the stream
    // writes into it until it is closed.
    std::FILE* small = fmemopen(memory.data(), memory.size(), "wb");
    ASSERT_NE(small, nullptr);
    // Without buffering a full stream is noticed during the write itself; with it, the second
    // frame could seem to succeed and fail only at a later flush. setvbuf has to come before
    // anything else is done with the stream.
    std::setvbuf(small, nullptr, _IONBF, 0);
    auto writer = beginGifAnimOnFile(small, 64, 64, GifTransparencyOff);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writeGifFrame(writer.get(), *frameOfColours(4, 4, 2), 0, 0, 100, 0));
    EXPECT_FALSE(gifWriteFailed(*writer));
    // 200 colours need a table of 256 entries, and its 768 bytes alone exceed the 400 of the
    // stream.
    EXPECT_FALSE(writeGifFrame(writer.get(), *frameOfColours(64, 64, 200), 0, 0, 100, 0));
    EXPECT_TRUE(gifWriteFailed(*writer));
    EXPECT_FALSE(endGifAnim(std::move(writer)));
  }
#endif
}

TEST_F(GifWriterTest, BeginRefusesSizesOutsideTheScreenDescriptor) {
  for (auto [width, height] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {MaxGifDimension + 1, 10}}) {
    EXPECT_FALSE(beginGifAnim(path.c_str(), width, height, GifTransparencyOff)) << width << " x " << height;
  }
  // The size is valid here; it is opening the file that fails, and begin answers that with an
  // empty writer too.
  EXPECT_FALSE(beginGifAnim(testing::temporaryPath("no-such-folder/x.gif").c_str(), 10, 10, GifTransparencyOff));
}

}  // namespace
}  // namespace vistrel
