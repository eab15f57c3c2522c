// pickedArea: both corners brought to the monitor's coordinates and held to
// it, then the rectangle between them.
#include "wayland/gui/area_picker.h"

#include <algorithm>

namespace vistrel {

namespace {

// A picker coordinate on the monitor, rounded to the nearest, within
// 0..monitor.
int toMonitor(int value, int picker, int monitor) {
  const long long scaled = (static_cast<long long>(value) * monitor * 2 + picker) / (2LL * picker);
  return static_cast<int>(std::clamp<long long>(scaled, 0, monitor));
}

}  // namespace

ScreenRect pickedArea(int pressX, int pressY, int releaseX, int releaseY, int pickerWidth, int pickerHeight,
                      int monitorWidth, int monitorHeight) {
  if (pickerWidth <= 0 || pickerHeight <= 0 || monitorWidth <= 0 || monitorHeight <= 0) return ScreenRect{};
  // Negative picker coordinates (a drag past the left) round towards the
  // monitor's edge all the same.
  const int left = toMonitor(std::max(0, std::min(pressX, releaseX)), pickerWidth, monitorWidth);
  const int right = toMonitor(std::max(0, std::max(pressX, releaseX)), pickerWidth, monitorWidth);
  const int top = toMonitor(std::max(0, std::min(pressY, releaseY)), pickerHeight, monitorHeight);
  const int bottom = toMonitor(std::max(0, std::max(pressY, releaseY)), pickerHeight, monitorHeight);
  if (right - left < MinimumPickedSide || bottom - top < MinimumPickedSide) return ScreenRect{};
  return ScreenRect{left, top, right - left, bottom - top};
}

}  // namespace vistrel
