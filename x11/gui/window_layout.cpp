// The main window's layout: the capture frame fills the window but for a
// margin and the bar along the bottom; the frame-rate and size controls run
// from the left edge, the buttons end at the right edge, and the status line
// takes the room between, over the frame-rate and size controls (the two are
// never shown at once).
#include "x11/gui/window_layout.h"

#include <algorithm>

namespace vistrel {

namespace {

constexpr int Margin = 6;           // around the frame and the bar
constexpr int FrameToBar = 3;       // between the frame line and the bar
constexpr int BarBottomMargin = 4;  // below the bar
constexpr int StatusLeft = 10;

// Space before each control of the left group.
constexpr int LeftGroupGaps[] = {0, 3, 10, 4, 3, 3};
constexpr int ButtonGap = 3;

std::size_t at(BarControl control) { return static_cast<std::size_t>(control); }

}  // namespace

MainWindowLayout layoutMainWindow(int width, int height, const BarMeasures& measures) {
  MainWindowLayout layout;
  const int barBottom = height - BarBottomMargin;
  const int barTop = barBottom - measures.height;
  const auto place = [&](BarControl control, int left, int right) {
    layout.controls[at(control)] = WindowRect{left, barTop, right, barBottom};
  };

  int x = Margin;
  for (std::size_t index = 0; index < FrameRateAndSizeControls.size(); ++index) {
    const BarControl control = FrameRateAndSizeControls[index];
    x += LeftGroupGaps[index];
    place(control, x, x + measures.widths[at(control)]);
    x += measures.widths[at(control)];
  }

  int right = width - Margin;
  for (BarControl control : {BarControl::Stop, BarControl::Record, BarControl::Insert}) {
    place(control, right - measures.widths[at(control)], right);
    right -= measures.widths[at(control)] + ButtonGap;
  }
  const int insertLeft = layout.control(BarControl::Insert).left;
  place(BarControl::StatusLine, StatusLeft, std::max(StatusLeft, insertLeft - BarClearance));

  const int limit = layout.control(BarControl::Record).left - BarClearance;
  for (BarControl control : FrameRateAndSizeControls) {
    layout.fits[at(control)] = layout.control(control).right <= limit;
  }

  const int frameRight = std::max(Margin, width - Margin);
  const int frameBottom = std::max(Margin, barTop - FrameToBar);
  layout.frame = WindowRect{Margin, Margin, frameRight, frameBottom};
  return layout;
}

WindowRect captureArea(const WindowRect& frame) {
  WindowRect inside{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
  if (inside.empty()) return WindowRect{frame.left, frame.top, frame.left, frame.top};
  return inside;
}

ShapeRectangles windowShape(int width, int height, const WindowRect& frame) {
  ShapeRectangles shape;
  const WindowRect window{0, 0, std::max(width, 0), std::max(height, 0)};
  if (window.empty()) return shape;
  WindowRect hole = captureArea(frame);
  hole.left = std::max(hole.left, 0);
  hole.top = std::max(hole.top, 0);
  hole.right = std::min(hole.right, window.right);
  hole.bottom = std::min(hole.bottom, window.bottom);
  if (hole.empty()) {
    shape.rects[shape.count++] = window;
    return shape;
  }
  const WindowRect strips[] = {
      {0, 0, window.right, hole.top},                     // above
      {0, hole.bottom, window.right, window.bottom},      // below
      {0, hole.top, hole.left, hole.bottom},              // left
      {hole.right, hole.top, window.right, hole.bottom},  // right
  };
  for (const WindowRect& strip : strips) {
    if (!strip.empty()) shape.rects[shape.count++] = strip;
  }
  return shape;
}

}  // namespace vistrel
