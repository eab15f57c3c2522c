// The cursor overlay drawn into a screen bitmap under Wine, for cursor
// states handed in: hidden, shown with and without a held button, and with
// the hot spot in the frame's corner.
#include "windows/cursor_overlay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "windows/screen_bitmap.h"
#include "tests/support/pixel_at.h"

namespace vistrel {
namespace {

using testing::at;

constexpr Pixel Background = 0xFF336699;
constexpr int FrameSize = 64;

CURSORINFO shownArrow(int screenX, int screenY) {
  CURSORINFO cursor = {};
  cursor.cbSize = sizeof cursor;
  cursor.flags = CURSOR_SHOWING;
  cursor.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  cursor.ptScreenPos = POINT{screenX, screenY};
  return cursor;
}

POINT hotSpotOf(HCURSOR cursor) {
  ICONINFO icon = {};
  GetIconInfo(cursor, &icon);
  if (icon.hbmColor != nullptr) DeleteObject(icon.hbmColor);
  if (icon.hbmMask != nullptr) DeleteObject(icon.hbmMask);
  return POINT{static_cast<LONG>(icon.xHotspot), static_cast<LONG>(icon.yHotspot)};
}

class CursorOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(frame.getBits(), nullptr);
    clearBitmap(&frame, Background);
  }

  int changedPixels() const {
    int changed = 0;
    for (int y = 0; y < FrameSize; ++y) {
      for (int x = 0; x < FrameSize; ++x) changed += at(frame, x, y) != Background;
    }
    return changed;
  }

  // Some pixel within one of (x, y) whose colour channels are all at most
  // (dark) or all at least (bright) the limit.
  bool nearColour(int x, int y, bool dark) const {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= FrameSize || py >= FrameSize) continue;
        const Pixel p = at(frame, px, py);
        const int channels[] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                                static_cast<int>(p & 0xFF)};
        bool all = true;
        for (int c : channels) all = all && (dark ? c <= 0x30 : c >= 0xD0);
        if (all) return true;
      }
    }
    return false;
  }

  ScreenBitmap frame{FrameSize, FrameSize};
};

TEST_F(CursorOverlay, AHiddenCursorLeavesTheFrameUntouchedEvenWithAButtonHeld) {
  CURSORINFO hidden = shownArrow(30, 30);
  hidden.flags = 0;
  drawCursorOverlay(frame, 0, 0, PressMarks::On, hidden, true);
  CURSORINFO noImage = shownArrow(30, 30);
  noImage.hCursor = nullptr;
  drawCursorOverlay(frame, 0, 0, PressMarks::On, noImage, true);
  EXPECT_EQ(changedPixels(), 0);
}

TEST_F(CursorOverlay, RingsOnlyWithMarksOnAndAButtonHeld) {
  struct Case {
    PressMarks marks;
    bool held;
    bool rings;
  };
  const Case cases[] = {
      {PressMarks::On, true, true},
      {PressMarks::On, false, false},
      {PressMarks::Off, true, false},
      {PressMarks::Off, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.marks == PressMarks::On ? "marks on" : "marks off") +
                 (c.held ? ", held" : ", not held"));
    clearBitmap(&frame, Background);
    // Screen (130, 120) with the frame's top-left pixel at screen (100, 90):
    // the hot spot lands on (30, 30), the rings' centre on (31, 31).
    drawCursorOverlay(frame, -100, -90, c.marks, shownArrow(130, 120), c.held);
    // Left of the centre the arrow (which points up and left from its hot
    // spot's corner) draws nothing, so only the rings can colour it.
    EXPECT_EQ(nearColour(31 - 10, 31, true), c.rings);
    EXPECT_EQ(nearColour(31 - 9, 31, false), c.rings);
    EXPECT_EQ(nearColour(31, 31 - 10, true), c.rings);
    EXPECT_EQ(at(frame, 2, 2), Background);
    // The cursor is drawn in every case, and on top of the rings.
    EXPECT_GT(changedPixels(), 0);
  }
}

TEST_F(CursorOverlay, TheImageIsPlacedByItsHotSpot) {
  const CURSORINFO cursor = shownArrow(40, 40);
  const POINT hotSpot = hotSpotOf(cursor.hCursor);
  drawCursorOverlay(frame, 0, 0, PressMarks::Off, cursor, false);
  // Everything drawn lies right of and below the image's top-left corner.
  int minX = FrameSize, minY = FrameSize;
  for (int y = 0; y < FrameSize; ++y) {
    for (int x = 0; x < FrameSize; ++x) {
      if (at(frame, x, y) == Background) continue;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
    }
  }
  ASSERT_LT(minX, FrameSize);
  EXPECT_GE(minX, 40 - hotSpot.x);
  EXPECT_GE(minY, 40 - hotSpot.y);
  EXPECT_LE(minX, 40 + 2);
  EXPECT_LE(minY, 40 + 2);
}

TEST_F(CursorOverlay, AHotSpotInTheCornerCentresTheRingsOnOneOne) {
  drawCursorOverlay(frame, -40, -30, PressMarks::On, shownArrow(40, 30), true);
  EXPECT_TRUE(nearColour(11, 1, true));
  EXPECT_TRUE(nearColour(1, 11, true));
  EXPECT_TRUE(nearColour(10, 1, false));
  // Far outside the rings and the arrow nothing changes.
  EXPECT_EQ(at(frame, 40, 40), Background);
  EXPECT_EQ(at(frame, 25, 3), Background);
}

}  // namespace
}  // namespace vistrel
