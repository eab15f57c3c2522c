// The Wayland frame's parts, hole and drags: a table of presses and of
// drags, the edges held to the output and the hole never below its least.
#include <gtest/gtest.h>

#include "wayland/gui/frame_geometry.h"

namespace vistrel {
namespace {

// A frame 652 x 532: hole 640 x 480 at (6, 6), bar from y 492.
constexpr int Width = 652, Height = 532;

// The points sit close to where one part ends and the next begins. The hole's last pixel is (645,
// 485), as 6 + 640 - 1 = 645 and 6 + 480 - 1 = 485. A corner reaches further along the edge than
// the border is thick, so (10, 2) is TopLeft, while (5, 12) is already Left. The bar keeps its far
// left end: (0, 531) is no corner.
TEST(FrameGeometry, PressesLandOnTheirParts) {
  const struct {
    int x, y;
    FramePart part;
  } cases[] = {
      {300, 200, FramePart::Hole},     {6, 6, FramePart::Hole},
      {645, 485, FramePart::Hole},     {300, 500, FramePart::Bar},
      {0, 531, FramePart::Bar},        {2, 200, FramePart::Left},
      {649, 200, FramePart::Right},    {300, 1, FramePart::Top},
      {300, 489, FramePart::Bottom},   {1, 1, FramePart::TopLeft},
      {10, 2, FramePart::TopLeft},     {650, 3, FramePart::TopRight},
      {3, 488, FramePart::BottomLeft}, {648, 490, FramePart::BottomRight},
      {5, 12, FramePart::Left},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(framePartAt(c.x, c.y, Width, Height), c.part) << c.x << "," << c.y;
  }
}

// The border takes 6 from each side and the bar 40 from the bottom: 94 + 6 = 100, 652 - 12 = 640,
// 532 - 12 - 40 = 480. Going back must give the same place, or a frame would creep with each
// conversion.
TEST(FrameGeometry, TheHoleAndThePlaceAroundItAreOneAnother) {
  const ScreenRect place{94, 94, Width, Height};
  const ScreenRect hole = holeOf(place);
  EXPECT_EQ(hole.left, 100);
  EXPECT_EQ(hole.top, 100);
  EXPECT_EQ(hole.width, 640);
  EXPECT_EQ(hole.height, 480);
  const ScreenRect again = placeAround(hole);
  EXPECT_EQ(again.left, place.left);
  EXPECT_EQ(again.top, place.top);
  EXPECT_EQ(again.width, place.width);
  EXPECT_EQ(again.height, place.height);
}

TEST(FrameGeometry, DragsMoveByTheBarAndPullByTheBorderWithinTheOutput) {
  const ScreenRect start{100, 100, Width, Height};
  // The smallest frame follows from the smallest hole: a border on both sides, and in height the
  // bar as well.
  const int least = MinimumHoleSide + 2 * FrameBorder;
  const int leastHeight = MinimumHoleSide + 2 * FrameBorder + FrameBarHeight;
  const struct {
    FramePart part;
    int dx, dy;
    ScreenRect place;
  } cases[] = {
      {FramePart::Bar, 150, 80, {250, 180, Width, Height}},
      {FramePart::Bar, -500, -500, {0, 0, Width, Height}},
      {FramePart::Bar, 5000, 5000, {1920 - Width, 1080 - Height, Width, Height}},
      {FramePart::Right, 30, 999, {100, 100, Width + 30, Height}},
      {FramePart::Left, 30, 0, {130, 100, Width - 30, Height}},
      {FramePart::Left, -400, 0, {0, 100, Width + 100, Height}},
      {FramePart::Left, 5000, 0, {100 + Width - least, 100, least, Height}},
      {FramePart::Top, 0, 5000, {100, 100 + Height - leastHeight, Width, leastHeight}},
      {FramePart::BottomRight, 2000, 2000, {100, 100, 1920 - 100, 1080 - 100}},
      {FramePart::TopLeft, -20, -30, {80, 70, Width + 20, Height + 30}},
      {FramePart::Bottom, 0, -5000, {100, 100, Width, leastHeight}},
  };
  // A pulled edge stops while the opposite one stays: Left by -400 halts at 0, so the width grows
  // by only 100, and Left by 5000 keeps the right edge at 752.
  for (const auto& c : cases) {
    const ScreenRect place = draggedPlace(start, c.part, c.dx, c.dy, 1920, 1080);
    EXPECT_EQ(place.left, c.place.left) << static_cast<int>(c.part) << " " << c.dx << "," << c.dy;
    EXPECT_EQ(place.top, c.place.top) << static_cast<int>(c.part) << " " << c.dx << "," << c.dy;
    EXPECT_EQ(place.width, c.place.width) << static_cast<int>(c.part) << " " << c.dx << "," << c.dy;
    EXPECT_EQ(place.height, c.place.height) << static_cast<int>(c.part) << " " << c.dx << "," << c.dy;
  }
}

}  // namespace
}  // namespace vistrel
