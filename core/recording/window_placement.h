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

// "%d %d %d %d" of left, top, right and bottom.
std::string formatWindowPlacement(const WindowPlacement& placement);

}  // namespace vistrel
