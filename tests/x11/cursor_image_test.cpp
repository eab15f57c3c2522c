// The cursor picture: XFixes' words to premultiplied pixels, and the "over"
// that puts it onto a frame at the hot spot, clipped to the frame.
#include <gtest/gtest.h>

#include <vector>

#include "raster/memory_bitmap.h"
#include "tests/support/pixel_at.h"
#include "x11/platform/cursor_image.h"
#include "x11/platform/frame_grabber.h"
#include "x11/platform/pointer_state.h"

namespace vistrel {
namespace {

using testing::at;

constexpr Pixel Background = 0x00406080;  // as grabbed: alpha 0

TEST(CursorConversion, TakesTheLowThirtyTwoBitsOfEachWord) {
  // On 64-bit systems the words are 64 bits wide and their high half is
  // not part of the pixel.
  std::vector<unsigned long> words = {0xFF102030ul, 0x80402010ul, 0x00000000ul};
  if (sizeof(unsigned long) == 8) words[0] |= static_cast<unsigned long>(0xDEADBEEFull << 32);
  const CursorPicture picture = cursorPictureFromXFixes(words.data(), 3, 1, 1, 0);
  ASSERT_EQ(picture.width, 3);
  EXPECT_EQ(picture.hotSpotX, 1);
  EXPECT_EQ(picture.hotSpotY, 0);
  EXPECT_EQ(picture.premultiplied, (std::vector<std::uint32_t>{0xFF102030u, 0x80402010u, 0u}));
}

TEST(CursorConversion, HoldsColoursToTheirAlpha) {
  // Not premultiplied as promised: a colour above its alpha would brighten
  // the frame beyond what the cursor can show.
  const unsigned long word = 0x40FF8020ul;
  const CursorPicture picture = cursorPictureFromXFixes(&word, 1, 1, 0, 0);
  ASSERT_EQ(picture.premultiplied.size(), 1u);
  EXPECT_EQ(picture.premultiplied[0], 0x40404020u);
}

TEST(CursorConversion, RefusesSizesAndHotSpotsAServerShouldNotSend) {
  const std::vector<unsigned long> words(4, 0xFFFFFFFFul);
  const struct {
    const char* what;
    const unsigned long* pixels;
    int width, height, hotX, hotY;
  } cases[] = {
      {"no pixels", nullptr, 2, 2, 0, 0},
      {"zero width", words.data(), 0, 2, 0, 0},
      {"negative height", words.data(), 2, -2, 0, 0},
      {"wider than any cursor", words.data(), MaxCursorSide + 1, 1, 0, 0},
      {"hot spot right of the picture", words.data(), 2, 2, 2, 0},
      {"hot spot above the picture", words.data(), 2, 2, 0, -1},
  };
  for (const auto& c : cases) {
    const CursorPicture picture = cursorPictureFromXFixes(c.pixels, c.width, c.height, c.hotX, c.hotY);
    EXPECT_EQ(picture.width, 0) << c.what;
    EXPECT_TRUE(picture.premultiplied.empty()) << c.what;
  }
}

// A 3 x 2 cursor: opaque red, half-transparent white, fully transparent;
// then opaque black, a quarter-alpha blue, and transparent. Hot spot (1, 1).
CursorPicture sampleCursor() {
  const unsigned long words[] = {0xFFFF0000ul, 0x80808080ul, 0x00000000ul, 0xFF000000ul, 0x40000040ul, 0x00000000ul};
  return cursorPictureFromXFixes(words, 3, 2, 1, 1);
}

TEST(CursorDrawing, BlendsPremultipliedOverTheFrameAtTheHotSpot) {
  MemoryBitmap frame(8, 6, 4);
  clearBitmap(&frame, Background);
  drawCursorPicture(frame, sampleCursor(), 4, 3);
  // The picture's top-left lands at (3, 2).
  EXPECT_EQ(at(frame, 3, 2), 0x00FF0000u);
  // 0x80 + under × 127 / 255: 0x40 → 0x80 + 0x20, 0x60 → 0x80 + 0x30, 0x80 → 0x80 + 0x40.
  EXPECT_EQ(at(frame, 4, 2), 0x00A0B0C0u);
  EXPECT_EQ(at(frame, 5, 2), Background);
  EXPECT_EQ(at(frame, 3, 3), 0x00000000u);
  // Blue 0x40 + 0x80 × 191 / 255 = 0x40 + 0x60; red and green keep three quarters.
  EXPECT_EQ(at(frame, 4, 3), 0x003048A0u);
  EXPECT_EQ(at(frame, 5, 3), Background);
  // Nothing else was touched.
  int touched = 0;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) touched += at(frame, x, y) != Background;
  }
  EXPECT_EQ(touched, 4);
}

TEST(CursorDrawing, ClipsACursorPartlyOutsideTheFrame) {
  const struct {
    const char* what;
    int x, y;
    std::vector<std::pair<int, int>> red;  // where the opaque red pixel lands, if on the frame
    int touched;
  } cases[] = {
      // Only the bottom row's middle and right columns remain, and the right one is clear.
      {"hot spot at the top-left corner", 0, 0, {}, 1},
      {"over the right edge", 8, 3, {{7, 2}}, 2},
      {"below the frame", 4, 7, {}, 0},
      {"far outside int's comfort", 2000000000, -2000000000, {}, 0},
  };
  for (const auto& c : cases) {
    MemoryBitmap frame(8, 6, 4);
    clearBitmap(&frame, Background);
    drawCursorPicture(frame, sampleCursor(), c.x, c.y);
    int touched = 0;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) touched += at(frame, x, y) != Background;
    }
    EXPECT_EQ(touched, c.touched) << c.what;
    for (const auto& [x, y] : c.red) EXPECT_EQ(at(frame, x, y), 0x00FF0000u) << c.what;
  }
}

TEST(PointerOverlays, DrawRingsOnlyForTheLeftOrRightButtonAndTheCursorOnTop) {
  const unsigned long word = 0xFFFF0000ul;
  const CursorPicture dot = cursorPictureFromXFixes(&word, 1, 1, 0, 0);
  const struct {
    const char* what;
    unsigned int buttons;
    GrabOverlays overlays;
    bool rings;
    bool cursor;
  } cases[] = {
      {"no button", 0, {true, true}, false, true},
      {"left", PointerState::LeftButton, {true, true}, true, true},
      {"right", PointerState::RightButton, {true, true}, true, true},
      {"middle only", PointerState::MiddleButton, {true, true}, false, true},
      {"rings not asked for", PointerState::LeftButton, {true, false}, false, true},
      {"rings without the cursor", PointerState::LeftButton, {false, true}, true, false},
  };
  for (const auto& c : cases) {
    MemoryBitmap frame(60, 60, 4);
    clearBitmap(&frame, Background);
    PointerState pointer;
    pointer.onThisScreen = true;
    // The area's top-left is (100, 200) on the screen; the pointer at frame (29, 29).
    pointer.rootX = 129;
    pointer.rootY = 229;
    pointer.buttonMask = c.buttons;
    drawPointerOverlays(frame, ScreenPoint{100, 200}, pointer, dot, c.overlays);
    // The rings' black axis pixel at distance 10 from (30, 30).
    EXPECT_EQ(at(frame, 40, 30) == 0xFF000000u, c.rings) << c.what;
    EXPECT_EQ(at(frame, 29, 29) == 0x00FF0000u, c.cursor) << c.what;
  }
}

TEST(PointerOverlays, NothingWhenThePointerIsOnAnotherScreen) {
  const unsigned long word = 0xFFFF0000ul;
  const CursorPicture dot = cursorPictureFromXFixes(&word, 1, 1, 0, 0);
  MemoryBitmap frame(10, 10, 4);
  clearBitmap(&frame, Background);
  PointerState pointer;
  pointer.rootX = 5;
  pointer.rootY = 5;
  pointer.buttonMask = PointerState::LeftButton;
  drawPointerOverlays(frame, ScreenPoint{0, 0}, pointer, dot, GrabOverlays{true, true});
  EXPECT_EQ(at(frame, 5, 5), Background);
}

}  // namespace
}  // namespace vistrel
