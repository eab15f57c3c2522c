// OctreeQuantiser: palettes, merges, lookups and reuse across frames.
#include "gif/octree_quantiser.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "raster/memory_bitmap.h"
#include "tests/support/flipped_bitmap.h"

namespace vistrel {
namespace {

std::unique_ptr<MemoryBitmap> rowOf(const std::vector<Pixel>& pixels) {
  auto bitmap = std::make_unique<MemoryBitmap>(static_cast<int>(pixels.size()), 1, 1);
  for (std::size_t i = 0; i < pixels.size(); ++i) bitmap->getBits()[i] = pixels[i];
  return bitmap;
}

std::vector<Pixel> paletteOf(OctreeQuantiser& quantiser, int* colours = nullptr) {
  std::vector<Pixel> palette(static_cast<std::size_t>(quantiser.maximumColours()), 0x12345678);
  const int count = quantiser.getPalette(palette.data());
  if (colours != nullptr) *colours = count;
  return palette;
}

TEST(OctreeQuantiser, OneColourGivesOneOpaqueEntry) {
  OctreeQuantiser quantiser(256);
  quantiser.addBitmap(*rowOf({0x00123456, 0x00123456, 0x80123456}));
  int colours = 0;
  const std::vector<Pixel> palette = paletteOf(quantiser, &colours);
  EXPECT_EQ(colours, 1);
  EXPECT_EQ(palette[0], 0xFF123456u);
  EXPECT_EQ(palette[1], 0u);
  EXPECT_EQ(palette[255], 0u);
  EXPECT_EQ(quantiser.paletteIndexOf(0x00123456), 0);
}

TEST(OctreeQuantiser, LowBitsShareALeafWhoseColourIsTheTruncatedAverage) {
  OctreeQuantiser quantiser(256);
  quantiser.addBitmap(*rowOf({makePixel(0, 0, 8), makePixel(0, 0, 11)}));
  int colours = 0;
  EXPECT_EQ(paletteOf(quantiser, &colours)[0], makePixel(0, 0, 9));
  EXPECT_EQ(colours, 1);
  // Only the top five bits of a channel choose the leaf.
  EXPECT_EQ(quantiser.paletteIndexOf(makePixel(7, 7, 15)), 0);
}

TEST(OctreeQuantiser, PaletteFollowsTreeOrderAndLooksUpExactColours) {
  OctreeQuantiser quantiser(256);
  const Pixel white = 0x00FFFFFF, black = 0, red = 0x00800000, blue = 0x00000080;
  quantiser.addBitmap(*rowOf({white, red, black, blue}));
  int colours = 0;
  const std::vector<Pixel> palette = paletteOf(quantiser, &colours);
  ASSERT_EQ(colours, 4);
  const Pixel expected[] = {0xFF000000, 0xFF000080, 0xFF800000, 0xFFFFFFFF};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(palette[static_cast<std::size_t>(i)], expected[i]) << i;
    EXPECT_EQ(quantiser.paletteIndexOf(expected[i] & 0xFFFFFF), i) << i;
  }
}

TEST(OctreeQuantiser, The256thLeafMergesTheNodeThatLastGotASecondChild) {
  OctreeQuantiser quantiser(255);
  std::vector<Pixel> pixels;
  for (int green = 0; green < 8; ++green) {
    for (int blue = 0; blue < 32; ++blue) pixels.push_back(makePixel(0, green * 8, blue * 8, 0));
  }
  quantiser.addBitmap(*rowOf(pixels));
  int colours = 0;
  const std::vector<Pixel> palette = paletteOf(quantiser, &colours);
  EXPECT_EQ(colours, 253);
  EXPECT_EQ(quantiser.leaves(), 253);
  const int merged = quantiser.paletteIndexOf(makePixel(0, 48, 240, 0));
  EXPECT_EQ(palette[static_cast<std::size_t>(merged)], makePixel(0, 52, 244));
  for (Pixel colour : {makePixel(0, 48, 248, 0), makePixel(0, 56, 240, 0), makePixel(0, 56, 248, 0)}) {
    EXPECT_EQ(quantiser.paletteIndexOf(colour), merged);
  }
  // Every other colour kept a leaf of its own.
  EXPECT_EQ(palette[static_cast<std::size_t>(quantiser.paletteIndexOf(makePixel(0, 56, 232, 0)))],
            makePixel(0, 56, 232));
  EXPECT_EQ(palette[253], 0u);
  EXPECT_EQ(palette[254], 0u);

  // More pixels of a merged colour add to the merged leaf's average.
  quantiser.addBitmap(*rowOf({makePixel(0, 48, 240, 0), makePixel(0, 48, 240, 0), makePixel(0, 48, 240, 0)}));
  EXPECT_EQ(paletteOf(quantiser)[static_cast<std::size_t>(merged)],
            makePixel(0, (48 * 5 + 56 * 2) / 7, (240 * 5 + 248 * 2) / 7));
}

TEST(OctreeQuantiser, MergedLeavesKeepTheSumsOfEveryPixel) {
  // Four blues with a limit of 2: each new leaf over the limit folds the
  // deepest node that last got a second child, and the merged leaves
  // average every pixel that reached them.
  OctreeQuantiser quantiser(2);
  quantiser.addBitmap(*rowOf({makePixel(0, 0, 0), makePixel(0, 0, 8), makePixel(0, 0, 16), makePixel(0, 0, 24)}));
  int colours = 0;
  const std::vector<Pixel> palette = paletteOf(quantiser, &colours);
  ASSERT_LE(colours, 2);
  std::uint64_t weighted = 0;
  for (Pixel colour : {makePixel(0, 0, 0), makePixel(0, 0, 8), makePixel(0, 0, 16), makePixel(0, 0, 24)}) {
    weighted += static_cast<std::uint64_t>(blueOf(palette[static_cast<std::size_t>(quantiser.paletteIndexOf(colour))]));
  }
  // Blues 0 and 8 merge first (average 4), then 16 and 24 (20).
  EXPECT_EQ(colours, 2);
  EXPECT_EQ(blueOf(palette[0]), 4);
  EXPECT_EQ(blueOf(palette[1]), 20);
  EXPECT_EQ(weighted, 4u + 4 + 20 + 20);
}

TEST(OctreeQuantiser, EmptyTreeAnswersNoColoursAndIndexZero) {
  OctreeQuantiser quantiser(256);
  int colours = -1;
  const std::vector<Pixel> palette = paletteOf(quantiser, &colours);
  EXPECT_EQ(colours, 0);
  EXPECT_EQ(palette[0], 0xFF000000u);
  EXPECT_EQ(palette[1], 0u);
  for (Pixel colour : {0x00000000u, 0x00FFFFFFu, 0x00808080u}) EXPECT_EQ(quantiser.paletteIndexOf(colour), 0);
}

TEST(OctreeQuantiser, ColourNeverAddedGetsLastLeafOfDeepestNodeOnItsPath) {
  OctreeQuantiser quantiser(256);
  quantiser.addBitmap(*rowOf({0x00000000, 0x00FFFFFF}));
  struct Case {
    Pixel colour;
    int index;
  } cases[] = {
      {0x00FF0000, 1},  // stops at the root: its last leaf is white
      {0x00000100, 0},  // follows black's path to depth 5
      {0x00F0F0F0, 1},  // follows white's path to depth 4
      {0x007F7F7F, 0},  // follows black's path to depth 1
  };
  for (const Case& c : cases) EXPECT_EQ(quantiser.paletteIndexOf(c.colour), c.index) << std::hex << c.colour;
}

TEST(OctreeQuantiser, AddingAfterALookupRebuildsThePalette) {
  OctreeQuantiser quantiser(256);
  quantiser.addBitmap(*rowOf({0x00FFFFFF}));
  EXPECT_EQ(quantiser.paletteIndexOf(0x00FFFFFF), 0);
  quantiser.addBitmap(*rowOf({0x00000000}));
  EXPECT_EQ(quantiser.paletteIndexOf(0x00FFFFFF), 1);
  EXPECT_EQ(paletteOf(quantiser)[0], 0xFF000000u);
}

TEST(OctreeQuantiser, ResetEmptiesTheTreeAndSizesThePaletteToTheNewLimit) {
  OctreeQuantiser quantiser(4);
  quantiser.addBitmap(*rowOf({0x000000, 0x0000FF, 0x00FF00, 0xFF0000}));
  EXPECT_EQ(paletteOf(quantiser)[3], 0xFFFF0000u);

  // A larger limit: the palette is built at the new size.
  quantiser.reset(8);
  std::vector<Pixel> eight;
  for (int i = 0; i < 8; ++i) eight.push_back(makePixel(i & 4 ? 255 : 0, i & 2 ? 255 : 0, i & 1 ? 255 : 0, 0));
  quantiser.addBitmap(*rowOf(eight));
  int colours = 0;
  std::vector<Pixel> palette = paletteOf(quantiser, &colours);
  EXPECT_EQ(colours, 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(palette[static_cast<std::size_t>(i)], eight[static_cast<std::size_t>(i)] | 0xFF000000u);

  // A smaller limit reuses the cache and copies only the new limit's entries.
  quantiser.reset(2);
  quantiser.addBitmap(*rowOf({0x00FFFFFF}));
  Pixel out[8];
  for (Pixel& p : out) p = 0x12345678;
  EXPECT_EQ(quantiser.getPalette(out), 1);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(out[2], 0x12345678u);
}

// Screen-like content: long runs of few colours mixed with noise, enough
// distinct colours to force many merges.
std::unique_ptr<MemoryBitmap> screenLikeBitmap(int width, int height, std::uint32_t seed) {
  auto bitmap = std::make_unique<MemoryBitmap>(width, height, 4);
  std::mt19937 random(seed);
  Pixel colour = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (random() % 6 == 0) colour = random() & 0xFFFFFFFF;
      rowAddress(*bitmap, y)[x] = colour;
    }
  }
  return bitmap;
}

// One pixel at a time, building the palette after each, so that every
// pixel's sums reach the tree before the next pixel arrives.
void addPixelByPixel(OctreeQuantiser& quantiser, const PixelBitmap& bitmap) {
  for (int y = 0; y < bitmap.getHeight(); ++y) {
    for (int x = 0; x < bitmap.getWidth(); ++x) {
      quantiser.addBitmap(*rowOf({rowAddress(bitmap, y)[x]}));
      quantiser.paletteIndexOf(0);
    }
  }
}

TEST(OctreeQuantiser, RunsAndRepeatedColoursGiveTheSameTreeAsSinglePixels) {
  for (int limit : {255, 256, 16, 8}) {
    const auto bitmap = screenLikeBitmap(64, 48, 7u + static_cast<std::uint32_t>(limit));
    OctreeQuantiser whole(limit), single(limit);
    whole.addBitmap(*bitmap);
    addPixelByPixel(single, *bitmap);
    int wholeColours = 0, singleColours = 0;
    EXPECT_EQ(paletteOf(whole, &wholeColours), paletteOf(single, &singleColours)) << limit;
    EXPECT_EQ(wholeColours, singleColours);
    EXPECT_LE(wholeColours, limit);
    EXPECT_GT(wholeColours, limit - 16) << "the content should fill the palette";
    for (Pixel probe = 0; probe < 0x01000000; probe += 0x00030507) {
      ASSERT_EQ(whole.paletteIndexOf(probe), single.paletteIndexOf(probe)) << limit << " " << probe;
    }
  }
}

TEST(OctreeQuantiser, IndexTableHoldsTheLookupOfEveryFiveBitColour) {
  // Trees with merged nodes at several depths, with inner nodes of one
  // child, a single leaf, and none at all.
  struct Case {
    int limit;
    std::uint32_t seed;
    int width;
  } cases[] = {{256, 1, 64}, {255, 2, 64}, {16, 3, 64}, {8, 4, 64}, {2, 5, 64}, {256, 6, 1}, {256, 7, 0}};
  for (const Case& c : cases) {
    OctreeQuantiser quantiser(c.limit);
    if (c.width > 0) quantiser.addBitmap(*screenLikeBitmap(c.width, c.width == 1 ? 1 : 48, c.seed));
    std::vector<std::uint8_t> table(32 * 32 * 32, 0xEE);
    quantiser.fillIndexTable(table.data());
    for (int key = 0; key < 32 * 32 * 32; ++key) {
      const Pixel colour = static_cast<Pixel>((key >> 10) << 19 | ((key >> 5) & 31) << 11 | (key & 31) << 3);
      ASSERT_EQ(table[static_cast<std::size_t>(key)], quantiser.paletteIndexOf(colour))
          << "limit " << c.limit << ", colour " << std::hex << colour;
    }
  }
}

TEST(OctreeQuantiser, ChangedPixelsAreThoseThatDifferUnderTheMaskOverTheCommonArea) {
  // The reference is bottom-up and larger: rows are matched as seen.
  testing::FlippedBitmap reference(4, 3);
  MemoryBitmap frame(3, 2, 1);
  const Pixel frameRows[2][3] = {{0x00FF0000, 0x00000007, 0x0000FF00}, {0x000000FF, 0x00FFFFFF, 0x00FFFFFF}};
  const Pixel referenceRows[2][3] = {{0x00FF0000, 0x00000000, 0x00000000}, {0x000000FF, 0x00000000, 0x00FFFFFF}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      rowAddress(frame, y)[x] = frameRows[y][x];
      rowAddress(reference, y)[x] = referenceRows[y][x];
    }
  }
  OctreeQuantiser quantiser(256);
  quantiser.addChangedPixels(frame, reference, 0x00F8F8F8);
  int colours = 0;
  const std::vector<Pixel> palette = paletteOf(quantiser, &colours);
  // Green (0, 2) and white (1, 1) differ; blue 7 against 0 only in low bits.
  ASSERT_EQ(colours, 2);
  EXPECT_EQ(palette[0], 0xFF00FF00u);
  EXPECT_EQ(palette[1], 0xFFFFFFFFu);

  // The same frames pixel by pixel give the same tree, runs or not, also
  // where one colour's changed pixels lie apart or on successive rows, and
  // with limits small enough to merge often or to fold the root itself.
  const auto noisy = screenLikeBitmap(40, 30, 3);
  const auto before = screenLikeBitmap(40, 30, 3);
  for (int y = 0; y < 30; y += 2) {
    for (int x = 0; x < 40; ++x) rowAddress(*before, y)[x] ^= (x % 3 == 0) ? 0x00080000 : 0x00000001;
  }
  for (int limit : {255, 16, 8, 4, 1}) {
    OctreeQuantiser runs(limit), single(limit);
    runs.addChangedPixels(*noisy, *before, 0x00F8F8F8);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const Pixel pixel = rowAddress(*noisy, y)[x];
        if (((pixel ^ rowAddress(*before, y)[x]) & 0x00F8F8F8) != 0) {
          single.addBitmap(*rowOf({pixel}));
          single.paletteIndexOf(0);
        }
      }
    }
    int runsColours = 0, singleColours = 0;
    EXPECT_EQ(paletteOf(runs, &runsColours), paletteOf(single, &singleColours)) << limit;
    EXPECT_EQ(runsColours, singleColours) << limit;
  }
}

}  // namespace
}  // namespace vistrel
