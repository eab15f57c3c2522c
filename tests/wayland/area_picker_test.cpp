// The area picker: drags in either direction, a picker smaller or larger
// than the monitor (its scale), drags past the edges held to the monitor,
// and clicks or slivers giving nothing.
#include <gtest/gtest.h>

#include <climits>

#include "wayland/gui/area_picker.h"

namespace vistrel {
namespace {

TEST(AreaPicker, DragsBecomeTheMonitorsRectangles) {
  const struct {
    int pressX, pressY, releaseX, releaseY, pickerWidth, pickerHeight, monitorWidth, monitorHeight;
    ScreenRect area;
  } cases[] = {
      // The picker at the monitor's size: the drag itself, either way round.
      {100, 200, 740, 680, 1920, 1080, 1920, 1080, {100, 200, 640, 480}},
      {740, 680, 100, 200, 1920, 1080, 1920, 1080, {100, 200, 640, 480}},
      {740, 200, 100, 680, 1920, 1080, 1920, 1080, {100, 200, 640, 480}},
      // A picker at half the monitor's size (scale 2 the other way).
      {50, 100, 370, 340, 960, 540, 1920, 1080, {100, 200, 640, 480}},
      // A picker larger than the monitor; rounding to the nearest.
      {301, 3, 1001, 603, 3840, 2160, 1920, 1080, {151, 2, 350, 300}},
      // Past every edge: held to the monitor.
      {-50, -70, 2500, 1400, 1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},
      {1800, 1000, 5000, 5000, 1920, 1080, 1920, 1080, {1800, 1000, 120, 80}},
      // Wholly beyond an edge: a sliver of nothing.
      {2000, 100, 2500, 600, 1920, 1080, 1920, 1080, {}},
      // The least area, and one pixel short of it on either side.
      {10, 10, 26, 26, 1920, 1080, 1920, 1080, {10, 10, 16, 16}},
      {10, 10, 25, 400, 1920, 1080, 1920, 1080, {}},
      {10, 10, 400, 25, 1920, 1080, 1920, 1080, {}},
      // A click.
      {300, 300, 300, 300, 1920, 1080, 1920, 1080, {}},
      // No picker or no monitor.
      {0, 0, 100, 100, 0, 1080, 1920, 1080, {}},
      {0, 0, 100, 100, 1920, 1080, 1920, -1, {}},
      // Huge coordinates neither overflow nor leave the monitor.
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, 1, 1920, 1080, {0, 0, 1920, 1080}},
  };
  for (const auto& c : cases) {
    const ScreenRect area = pickedArea(c.pressX, c.pressY, c.releaseX, c.releaseY, c.pickerWidth, c.pickerHeight,
                                       c.monitorWidth, c.monitorHeight);
    const std::string where = std::to_string(c.pressX) + "," + std::to_string(c.pressY) + " to " +
                              std::to_string(c.releaseX) + "," + std::to_string(c.releaseY) + " on " +
                              std::to_string(c.pickerWidth) + "x" + std::to_string(c.pickerHeight);
    if (isEmpty(c.area)) {
      EXPECT_TRUE(isEmpty(area)) << where;
      continue;
    }
    EXPECT_EQ(area.left, c.area.left) << where;
    EXPECT_EQ(area.top, c.area.top) << where;
    EXPECT_EQ(area.width, c.area.width) << where;
    EXPECT_EQ(area.height, c.area.height) << where;
  }
}

}  // namespace
}  // namespace vistrel
