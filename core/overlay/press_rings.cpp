// drawPressRings: the two rings of the mouse-press marker.
#include "overlay/press_rings.h"

#include "raster/circle.h"

namespace vistrel {

namespace {

constexpr float OuterRadius = 10.0f;
constexpr float InnerRadius = 9.0f;
constexpr Pixel OuterColour = 0xFF000000;
constexpr Pixel InnerColour = 0xFFFFFFFF;

}  // namespace

void drawPressRings(PixelBitmap& frame, int hotSpotX, int hotSpotY) {
  // In floats, so that a hot spot at the end of the int range cannot overflow.
  const float cx = static_cast<float>(hotSpotX) + 1.0f;
  const float cy = static_cast<float>(hotSpotY) + 1.0f;
  drawCircle(&frame, cx, cy, OuterRadius, OuterColour, 1.0f, Copy, CircleOutline::Antialiased);
  drawCircle(&frame, cx, cy, InnerRadius, InnerColour, 1.0f, Copy, CircleOutline::Antialiased);
}

}  // namespace vistrel
