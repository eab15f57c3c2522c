// The frame's parts and drags: the corners are the border's first
// FrameBorder * 2 pixels along each edge, so that they are easy to hit.
#include "wayland/gui/frame_geometry.h"

#include <algorithm>

namespace vistrel {

namespace {

constexpr int CornerReach = 2 * FrameBorder;

// A corner belongs to two of these four tests, one horizontal and one vertical, so draggedPlace
// moves two edges for a corner without a case of its own. No part touches opposite edges.
bool touchesLeft(FramePart part) {
  return part == FramePart::Left || part == FramePart::TopLeft || part == FramePart::BottomLeft;
}
bool touchesRight(FramePart part) {
  return part == FramePart::Right || part == FramePart::TopRight || part == FramePart::BottomRight;
}
bool touchesTop(FramePart part) {
  return part == FramePart::Top || part == FramePart::TopLeft || part == FramePart::TopRight;
}
bool touchesBottom(FramePart part) {
  return part == FramePart::Bottom || part == FramePart::BottomLeft || part == FramePart::BottomRight;
}

}  // namespace

// The bar is tested first, so the border's bottom strip ends at barTop, not at height. Corners
// need a hit on the border itself as well as nearness to both edges: at 200 x 140, (10, 3) is
// TopLeft and (14, 3) is Top, but (10, 10) is Hole.
FramePart framePartAt(int x, int y, int width, int height) {
  const int barTop = height - FrameBarHeight;
  if (y >= barTop) return FramePart::Bar;
  const bool left = x < FrameBorder, right = x >= width - FrameBorder;
  const bool top = y < FrameBorder, bottom = y >= barTop - FrameBorder;
  if (!left && !right && !top && !bottom) return FramePart::Hole;
  const bool nearLeft = x < CornerReach, nearRight = x >= width - CornerReach;
  const bool nearTop = y < CornerReach, nearBottom = y >= barTop - CornerReach;
  if ((left || top) && nearLeft && nearTop) return FramePart::TopLeft;
  if ((right || top) && nearRight && nearTop) return FramePart::TopRight;
  if ((left || bottom) && nearLeft && nearBottom) return FramePart::BottomLeft;
  if ((right || bottom) && nearRight && nearBottom) return FramePart::BottomRight;
  if (left) return FramePart::Left;
  if (right) return FramePart::Right;
  // Hole, left and right have all returned by now, so a point that is not in the top strip is in
  // the bottom one.
  return top ? FramePart::Top : FramePart::Bottom;
}

// Exact inverse of placeAround: a 200 x 140 place has a 188 x 88 hole, offset by 6 both ways. A
// change to one needs the same change in the other.
ScreenRect holeOf(const ScreenRect& place) {
  return ScreenRect{place.left + FrameBorder, place.top + FrameBorder, place.width - 2 * FrameBorder,
                    place.height - 2 * FrameBorder - FrameBarHeight};
}

ScreenRect placeAround(const ScreenRect& hole) {
  return ScreenRect{hole.left - FrameBorder, hole.top - FrameBorder, hole.width + 2 * FrameBorder,
                    hole.height + 2 * FrameBorder + FrameBarHeight};
}

// Works on edges rather than sizes, so that a pull leaves the opposite edge where it was. Hole
// touches no edge and gives start back unchanged.
ScreenRect draggedPlace(const ScreenRect& start, FramePart part, int dx, int dy, int outputWidth, int outputHeight) {
  const int minimumWidth = MinimumHoleSide + 2 * FrameBorder;
  const int minimumHeight = MinimumHoleSide + 2 * FrameBorder + FrameBarHeight;
  long long left = start.left, top = start.top;
  long long right = static_cast<long long>(start.left) + start.width;
  long long bottom = static_cast<long long>(start.top) + start.height;
  if (part == FramePart::Bar) {
    // The inner max keeps the clamp's bounds in order when the surface is larger than the output;
    // it is then held at 0.
    left = std::clamp<long long>(left + dx, 0, std::max(outputWidth - start.width, 0));
    top = std::clamp<long long>(top + dy, 0, std::max(outputHeight - start.height, 0));
    return ScreenRect{static_cast<int>(left), static_cast<int>(top), start.width, start.height};
  }
  // With left 100 and width 200, left stops at 300 - 28 = 272, which leaves a 16-pixel hole.
  if (touchesLeft(part)) left = std::clamp<long long>(left + dx, 0, right - minimumWidth);
  // The minimum size wins over the output's edge: if left + minimumWidth lies beyond outputWidth,
  // right lands exactly there.
  if (touchesRight(part))
    right =
        std::clamp<long long>(right + dx, left + minimumWidth, std::max<long long>(outputWidth, left + minimumWidth));
  if (touchesTop(part)) top = std::clamp<long long>(top + dy, 0, bottom - minimumHeight);
  if (touchesBottom(part))
    bottom =
        std::clamp<long long>(bottom + dy, top + minimumHeight, std::max<long long>(outputHeight, top + minimumHeight));
  return ScreenRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                    static_cast<int>(bottom - top)};
}

}  // namespace vistrel
