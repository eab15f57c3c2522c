// Shared pictures into frames: each layout and row order read right, only
// the damaged box touched, and the sizes and boxes a compositor may send
// (huge, past the ends of 32 bits, zero) refused or held to the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/memory_bitmap.h"
#include "wayland/platform/shm_picture.h"

namespace vistrel {
namespace {

// A 3 x 2 picture whose pixel (x, y) has blue x, green y, red 100 + x + y,
// pad 0xEE, in either byte order, with a stride of a pixel more than a row.
struct TestView {
  explicit TestView(ShmLayout layout, bool yInverted = false) {
    // A row has 12 bytes of pixels in a stride of 16. The 0x55 left in the other four would show
    // up in the result if a reader stepped by the width instead of the stride.
    bytes.assign(static_cast<std::size_t>(stride) * height, 0x55);
    for (int y = 0; y < height; ++y) {
      // An inverted picture stores its bottom row first: with a height of 2, row 0 lies in stored
      // row 1.
      const int stored = yInverted ? height - 1 - y : y;
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &bytes[static_cast<std::size_t>(stored) * stride + 4 * x];
        const std::uint8_t blue = static_cast<std::uint8_t>(x), green = static_cast<std::uint8_t>(y),
                           red = static_cast<std::uint8_t>(100 + x + y);
        p[0] = layout == ShmLayout::BlueGreenRedPad ? blue : red;
        p[1] = green;
        p[2] = layout == ShmLayout::BlueGreenRedPad ? red : blue;
        p[3] = 0xEE;
      }
    }
    // The view points into this object's own bytes, so it is good only as long as the object
    // lives, and a copy's view would still point at the original.
    view = ShmView{bytes.data(), width, height, stride, layout, yInverted};
  }
  // The pad byte is left out, so the top byte must come out as 0: pixel (2, 1) is 0x00670102, with
  // red 103.
  static Pixel expected(int x, int y) {
    return static_cast<Pixel>(x) | static_cast<Pixel>(y) << 8 | static_cast<Pixel>(100 + x + y) << 16;
  }
  static constexpr int width = 3, height = 2, stride = 16;
  std::vector<std::uint8_t> bytes;
  ShmView view;
};

Pixel at(const PixelBitmap& bitmap, int x, int y) { return rowAddress(bitmap, y)[x]; }

TEST(ShmPicture, FormatsGiveTheirByteOrder) {
  EXPECT_EQ(shmLayoutFor(0), ShmLayout::BlueGreenRedPad);           // ARGB8888
  EXPECT_EQ(shmLayoutFor(1), ShmLayout::BlueGreenRedPad);           // XRGB8888
  EXPECT_EQ(shmLayoutFor(0x34324258), ShmLayout::RedGreenBluePad);  // XBGR8888
  EXPECT_EQ(shmLayoutFor(0x34324241), ShmLayout::RedGreenBluePad);  // ABGR8888
  EXPECT_EQ(shmLayoutFor(0x36314752), ShmLayout::Unsupported);      // RGB565
}

// All four combinations are held to the same expected pixels, so a swapped colour or a flipped row
// fails in at least one of them.
TEST(ShmPicture, EveryLayoutAndRowOrderReadsAsTheSamePicture) {
  for (ShmLayout layout : {ShmLayout::BlueGreenRedPad, ShmLayout::RedGreenBluePad}) {
    for (bool inverted : {false, true}) {
      const TestView source(layout, inverted);
      MemoryBitmap picture(3, 2, 4);
      copyShmBox(source.view, ScreenRect{0, 0, 3, 2}, picture);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
          EXPECT_EQ(at(picture, x, y), TestView::expected(x, y)) << x << "," << y << " inverted " << inverted;
        }
      }
    }
  }
}

// The copied bounds leave out their right and bottom ends: the box {-4, -4, 5, 5} ends at 1, so
// only pixel (0, 0) is copied. In the last case left plus width is 4294966000, more than a signed
// 32-bit number holds, and nothing may be copied.
TEST(ShmPicture, OnlyTheDamagedBoxIsCopiedAndBoxesAreHeldToThePicture) {
  const TestView source(ShmLayout::BlueGreenRedPad);
  const struct {
    ScreenRect box;
    int copiedLeft, copiedTop, copiedRight, copiedBottom;
  } cases[] = {
      {{1, 1, 1, 1}, 1, 1, 2, 2}, {{2, 0, 50, 50}, 2, 0, 3, 2}, {{-4, -4, 5, 5}, 0, 0, 1, 1},
      {{0, 0, 0, 2}, 0, 0, 0, 0}, {{3, 0, 1, 1}, 0, 0, 0, 0},   {{2147483000, 0, 2147483000, 1}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    MemoryBitmap picture(3, 2, 4);
    // A colour that no source pixel has, so an untouched pixel can be told from a copied one.
    clearBitmap(&picture, 0xABCDEF);
    copyShmBox(source.view, c.box, picture);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        const bool copied = x >= c.copiedLeft && x < c.copiedRight && y >= c.copiedTop && y < c.copiedBottom;
        EXPECT_EQ(at(picture, x, y), copied ? TestView::expected(x, y) : 0xABCDEFu)
            << c.box.left << "," << c.box.top << " " << c.box.width << "x" << c.box.height << " at " << x << "," << y;
      }
    }
  }
}

// Damage comes in the output's coordinates and leaves in the area's: {700, 520, 100, 100} starts
// at (600, 470), and 40 x 10 of it remain before the area ends at 640 x 480. With x 0xFFFFFFF0 and
// width 0x20 the right edge would wrap to 16 in 32 bits.
TEST(ShmPicture, DamageOnTheOutputBecomesABoxOfTheAreaClippedInSixtyFourBits) {
  // The area 640 x 480 at (100, 50) on the output.
  const struct {
    std::uint32_t x, y, width, height;
    ScreenRect clipped;
  } cases[] = {
      {0, 0, 1920, 1080, {0, 0, 640, 480}},
      {100, 50, 1911, 32, {0, 0, 640, 32}},
      {700, 520, 100, 100, {600, 470, 40, 10}},
      {90, 40, 20, 20, {0, 0, 10, 10}},
      {0, 0, 100, 50, {0, 0, 0, 0}},
      {740, 50, 1, 1, {0, 0, 0, 0}},
      {0xFFFFFFF0u, 0, 0x20, 5, {0, 0, 0, 0}},
      {110, 60, 0xFFFFFFFFu, 0xFFFFFFFFu, {10, 10, 630, 470}},
      {105, 55, 0, 3, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const ScreenRect box = clippedDamage(c.x, c.y, c.width, c.height, 100, 50, 640, 480);
    // For an empty box only its emptiness counts; where it lies is left open.
    EXPECT_EQ(isEmpty(box), isEmpty(c.clipped)) << c.x << "," << c.y;
    if (!isEmpty(c.clipped)) {
      EXPECT_EQ(box.left, c.clipped.left) << c.x << "," << c.y;
      EXPECT_EQ(box.top, c.clipped.top) << c.x << "," << c.y;
      EXPECT_EQ(box.width, c.clipped.width) << c.x << "," << c.y;
      EXPECT_EQ(box.height, c.clipped.height) << c.x << "," << c.y;
    }
  }
}

// A row of 1920 pixels needs 7680 bytes, so a stride of 7679 is refused. The longest side is
// 16384. A stride of 65536 over 16384 rows makes 1 GiB and passes; twice that is 2 GiB, one byte
// more than a signed 32-bit size holds. The width 0x40000001 times 4 would wrap to 4 and seem to
// fit its stride.
TEST(ShmPicture, SizesThatCannotBeMappedAreRefused) {
  const struct {
    std::uint32_t width, height, stride;
    bool accepted;
  } cases[] = {
      {1920, 1080, 7680, true},    {1, 1, 4, true},
      {0, 1080, 7680, false},      {1920, 0, 7680, false},
      {1920, 1080, 7679, false},   {16385, 1, 65540, false},
      {16384, 16384, 65536, true}, {16384, 16384, 131072, false},
      {1, 1, 0xFFFFFFFFu, false},  {0x40000001u, 1, 4, false},
  };
  for (const auto& c : cases) {
    std::size_t bytes = 0;
    EXPECT_EQ(acceptableShmPicture(c.width, c.height, c.stride, &bytes), c.accepted) << c.width << "x" << c.height;
    if (c.accepted) {
      EXPECT_EQ(bytes, static_cast<std::size_t>(c.stride) * c.height);
    }
  }
}

TEST(ShmPicture, AScaledOutputsPictureIsResampledToTheArea) {
  // Twice the area's pixels each way: every second pixel of every second row.
  std::vector<std::uint8_t> bytes(4 * 4 * 4);
  // Only blue is set, so a pixel's value is its index, row times 4 plus column. The result's (1,
  // 1) must be 10, from row 2, column 2.
  for (int i = 0; i < 16; ++i) bytes[4 * i] = static_cast<std::uint8_t>(i);
  const ShmView view{bytes.data(), 4, 4, 16, ShmLayout::BlueGreenRedPad, false};
  MemoryBitmap picture(2, 2, 4);
  copyShmResampled(view, picture);
  EXPECT_EQ(at(picture, 0, 0), 0u);
  EXPECT_EQ(at(picture, 1, 0), 2u);
  EXPECT_EQ(at(picture, 0, 1), 8u);
  EXPECT_EQ(at(picture, 1, 1), 10u);
}

}  // namespace
}  // namespace vistrel
