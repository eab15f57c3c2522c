// clipToScreen: the intersection of the area with the screen, in 64 bits.
#include "recording/screen_rect.h"

#include <algorithm>

namespace vistrel {

ScreenRect clipToScreen(const ScreenRect& area, int screenWidth, int screenHeight) {
  // The far edge is taken from the unclipped left, so a left of -30 with width 100 ends at 70 and
  // the hidden 30 pixels are lost, not shifted.
  const long long right = std::min<long long>(static_cast<long long>(area.left) + std::max(area.width, 0), screenWidth);
  const long long bottom =
      std::min<long long>(static_cast<long long>(area.top) + std::max(area.height, 0), screenHeight);
  // The upper bound is raised to 0 because std::clamp needs its bounds in order.
  const long long left = std::clamp<long long>(area.left, 0, std::max(screenWidth, 0));
  const long long top = std::clamp<long long>(area.top, 0, std::max(screenHeight, 0));
  ScreenRect clipped;
  clipped.left = static_cast<int>(left);
  clipped.top = static_cast<int>(top);
  clipped.width = right > left ? static_cast<int>(right - left) : 0;
  clipped.height = bottom > top ? static_cast<int>(bottom - top) : 0;
  if (clipped.width == 0 || clipped.height == 0) clipped.width = clipped.height = 0;
  return clipped;
}

bool wholeOnScreen(const ScreenRect& area, int screenWidth, int screenHeight) {
  // An area of 0 x 0 at a corner on the screen equals its own clip and would otherwise count as on
  // screen.
  if (isEmpty(area)) return false;
  const ScreenRect clipped = clipToScreen(area, screenWidth, screenHeight);
  return clipped.left == area.left && clipped.top == area.top && clipped.width == area.width &&
         clipped.height == area.height;
}

}  // namespace vistrel
