// The main window's rectangle as the settings file stores it under "wnd_r":
// four integers, left, top, right and bottom, separated by single spaces.
// Portable.
#pragma once

#include <string>

namespace vistrel {

struct WindowPlacement {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Reads four numbers the way the value was always read: each number is
// leading blanks, an optional sign and digits (0 when there are none, held
// to the range of int when longer); after each of the first three the
// reading skips to the next space and past every space that follows. True,
// with *placement filled, only when the fourth number begins before the end
// of the text, left < right and top != bottom; otherwise *placement is left
// alone and the window keeps the size its template gives it.
bool parseWindowPlacement(const std::string& text, WindowPlacement* placement);

// The least of the window's bar that must lie on the screen for a hand to
// take hold of it and drag the window back: this many pixels of its width
// and half its height.
constexpr int MinimumGrabbableBarWidth = 48;

// Whether enough of the bar (the bottom barHeight pixels of window) lies on
// screen to drag the window by it.
bool barGrabbable(const WindowPlacement& window, const WindowPlacement& screen, int barHeight);

// The window as restored: unchanged when its bar can be grabbed on screen
// (the virtual screen, all monitors); otherwise moved onto the screen by the
// shortest way, its width and height kept where they fit and cut to the
// screen's where they do not. A screen without pixels changes nothing.
WindowPlacement placeOnScreen(const WindowPlacement& window, const WindowPlacement& screen, int barHeight);

// The window once a capture size is typed: its width and height change by
// what the typed size adds to the capture size it has (addedWidth,
// addedHeight), each held between the minimum and the screen's (the work
// area of the window's monitor), and where the window would then reach past
// the screen it moves back onto it by the shortest way, so that the whole
// window, its bar included, stays on the screen. A screen without pixels
// holds nothing but the minimum.
WindowPlacement placeTypedSize(const WindowPlacement& window, long long addedWidth, long long addedHeight,
                               const WindowPlacement& screen, int minimumWidth, int minimumHeight);

// "%d %d %d %d" of left, top, right and bottom.
std::string formatWindowPlacement(const WindowPlacement& placement);

}  // namespace vistrel
