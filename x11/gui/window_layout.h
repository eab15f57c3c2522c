// Where the main window puts its capture frame and the controls of its
// bottom bar for a given window size, and the window's shape: the whole
// window less the hole inside the frame line. Pure arithmetic, so that it is
// tested without a display. Rectangles are in window coordinates (origin at
// the top-left corner of the window's own X window), left, top, right and
// bottom, right and bottom exclusive.
#pragma once

#include <array>
#include <cstddef>

namespace vistrel {

struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

inline bool operator==(const WindowRect& a, const WindowRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The controls of the bottom bar, left group first, then the status line and
// the buttons, which keep their distance from the right edge.
enum class BarControl {
  MaxFpsLabel,
  MaxFpsBox,
  SizeLabel,
  WidthBox,
  TimesLabel,
  HeightBox,
  StatusLine,
  Insert,
  Record,
  Stop,
};
constexpr std::size_t BarControlCount = 10;

// The frame-rate and size controls: shown only while stopped, and only
// when they stay clear of the Record button.
constexpr std::array<BarControl, 6> FrameRateAndSizeControls = {BarControl::MaxFpsLabel, BarControl::MaxFpsBox,
                                                                BarControl::SizeLabel,   BarControl::WidthBox,
                                                                BarControl::TimesLabel,  BarControl::HeightBox};

// How wide each control wants to be, and how tall the bar is; the toolkit
// measures them.
struct BarMeasures {
  std::array<int, BarControlCount> widths{};
  int height = 0;
};

struct MainWindowLayout {
  WindowRect frame;  // the black frame line; the hole is its inside
  std::array<WindowRect, BarControlCount> controls{};
  // For the frame-rate and size controls: whether the control's right edge
  // stays at least BarClearance pixels left of the Record button.
  std::array<bool, BarControlCount> fits{};

  const WindowRect& control(BarControl which) const { return controls[static_cast<std::size_t>(which)]; }
  bool controlFits(BarControl which) const { return fits[static_cast<std::size_t>(which)]; }
};

// How close the frame-rate and size controls may come to the Record button.
constexpr int BarClearance = 4;

// The smallest window; the toolkit keeps the window at least this large.
constexpr int MinimumWindowWidth = 160;
constexpr int MinimumWindowHeight = 120;

MainWindowLayout layoutMainWindow(int width, int height, const BarMeasures& measures);

// The area a recording captures: the inside of the frame line (empty when
// the frame is too small to have one).
WindowRect captureArea(const WindowRect& frame);

// The window's shape as at most four rectangles: the strips above, below,
// left and right of the capture area, each clipped to the window and none
// empty. With no capture area inside the window, the whole window.
struct ShapeRectangles {
  std::array<WindowRect, 4> rects{};
  std::size_t count = 0;
};
ShapeRectangles windowShape(int width, int height, const WindowRect& frame);

}  // namespace vistrel
