// The main window's layout and shape: the hole is exactly the capture area
// inside the frame line, the shape covers everything else once, and the
// frame-rate and size controls give way before they reach the Record button.
#include "x11/gui/window_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

BarMeasures typicalBar() {
  BarMeasures measures;
  measures.widths = {60, 42, 31, 50, 8, 50, 0, 67, 83, 47};
  measures.height = 21;
  return measures;
}

// Whether (x, y) lies in one of the shape's rectangles, and in how many.
int coverCount(const ShapeRectangles& shape, int x, int y) {
  int count = 0;
  for (std::size_t index = 0; index < shape.count; ++index) {
    const WindowRect& rect = shape.rects[index];
    if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) ++count;
  }
  return count;
}

TEST(WindowShape, CoversEveryPixelOutsideTheCaptureAreaOnceAndNoneInside) {
  struct Case {
    int width, height;
    WindowRect frame;
  };
  const Case cases[] = {
      {638, 475, {6, 6, 632, 446}},  // an ordinary window
      {160, 120, {6, 6, 154, 91}},   // the smallest
      {40, 30, {-10, -10, 50, 40}},  // the frame larger than the window
      {300, 200, {0, 0, 300, 200}},  // the frame on the window's edges
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.width << "x" << test.height);
    const ShapeRectangles shape = windowShape(test.width, test.height, test.frame);
    const WindowRect hole = captureArea(test.frame);
    for (int y = 0; y < test.height; ++y) {
      for (int x = 0; x < test.width; ++x) {
        const bool inHole = x >= hole.left && x < hole.right && y >= hole.top && y < hole.bottom;
        ASSERT_EQ(coverCount(shape, x, y), inHole ? 0 : 1) << "at " << x << ", " << y;
      }
    }
    for (std::size_t index = 0; index < shape.count; ++index) EXPECT_FALSE(shape.rects[index].empty());
  }
}

TEST(WindowShape, AFrameWithoutInsideLeavesTheWindowWhole) {
  for (const WindowRect frame : {WindowRect{6, 6, 8, 100}, WindowRect{6, 6, 6, 6}, WindowRect{500, 500, 600, 600}}) {
    const ShapeRectangles shape = windowShape(200, 150, frame);
    ASSERT_EQ(shape.count, 1u);
    EXPECT_EQ(shape.rects[0], (WindowRect{0, 0, 200, 150}));
  }
  EXPECT_EQ(windowShape(0, 150, WindowRect{6, 6, 100, 100}).count, 0u);
}

TEST(WindowLayout, TheFrameFillsTheWindowAboveTheBarAndTheCaptureAreaIsItsInside) {
  const BarMeasures bar = typicalBar();
  const MainWindowLayout layout = layoutMainWindow(638, 475, bar);
  const WindowRect& record = layout.control(BarControl::Record);
  EXPECT_EQ(layout.frame.left, 6);
  EXPECT_EQ(layout.frame.top, 6);
  EXPECT_EQ(layout.frame.right, 632);
  EXPECT_LT(layout.frame.bottom, record.top);
  EXPECT_EQ(record.bottom - record.top, bar.height);
  EXPECT_EQ(captureArea(layout.frame), (WindowRect{7, 7, 631, layout.frame.bottom - 1}));
  // Growing the window by (dx, dy) grows the capture area by as much, which
  // the size boxes rely on.
  const MainWindowLayout larger = layoutMainWindow(638 + 40, 475 + 25, bar);
  EXPECT_EQ(captureArea(larger.frame).width() - captureArea(layout.frame).width(), 40);
  EXPECT_EQ(captureArea(larger.frame).height() - captureArea(layout.frame).height(), 25);
}

TEST(WindowLayout, ButtonsKeepToTheRightEdgeAndTheStatusLineEndsBeforeThem) {
  const BarMeasures bar = typicalBar();
  for (int width : {300, 638, 1200}) {
    const MainWindowLayout layout = layoutMainWindow(width, 400, bar);
    const WindowRect& stop = layout.control(BarControl::Stop);
    const WindowRect& record = layout.control(BarControl::Record);
    const WindowRect& insert = layout.control(BarControl::Insert);
    EXPECT_EQ(stop.right, width - 6);
    EXPECT_EQ(stop.width(), 47);
    EXPECT_LT(record.right, stop.left);
    EXPECT_LT(insert.right, record.left);
    EXPECT_LE(layout.control(BarControl::StatusLine).right, insert.left);
  }
}

TEST(WindowLayout, FrameRateAndSizeControlsGiveWayNearTheRecordButton) {
  const BarMeasures bar = typicalBar();
  const MainWindowLayout wide = layoutMainWindow(638, 400, bar);
  for (BarControl control : FrameRateAndSizeControls) EXPECT_TRUE(wide.controlFits(control));

  // Narrowing: each control goes once its right edge comes within four
  // pixels of the Record button, the rightmost first.
  std::vector<int> widthWhereGone;
  for (BarControl control : FrameRateAndSizeControls) {
    int width = 638;
    while (width > 0 && layoutMainWindow(width, 400, bar).controlFits(control)) --width;
    const MainWindowLayout gone = layoutMainWindow(width, 400, bar);
    EXPECT_EQ(gone.control(control).right, gone.control(BarControl::Record).left - BarClearance + 1);
    widthWhereGone.push_back(width);
  }
  for (std::size_t index = 1; index < widthWhereGone.size(); ++index) {
    EXPECT_GT(widthWhereGone[index], widthWhereGone[index - 1]);
  }
  for (BarControl control : FrameRateAndSizeControls) {
    EXPECT_FALSE(layoutMainWindow(MinimumWindowWidth, 400, bar).controlFits(control));
  }
}

}  // namespace
}  // namespace vistrel
