// X11FrameGrabber: ShmScreenGrab at the area's present place, then the
// pointer's overlays from one XQueryPointer.
#include "x11/platform/frame_grabber.h"

#include <utility>

#include "overlay/press_rings.h"
#include "x11/platform/pointer_state.h"

#include <X11/Xlib.h>

namespace vistrel {

void drawPointerOverlays(PixelBitmap& frame, const ScreenPoint& areaTopLeft, const PointerState& pointer,
                         const CursorPicture& cursor, GrabOverlays overlays) {
  if (!pointer.onThisScreen) return;
  // In 64 bits and back: a frame position far outside int cannot be on the
  // frame, and drawing clips it anyway.
  const long long x = static_cast<long long>(pointer.rootX) - areaTopLeft.x;
  const long long y = static_cast<long long>(pointer.rootY) - areaTopLeft.y;
  if (x < -(1 << 20) || y < -(1 << 20) || x > (1 << 20) + frame.getWidth() || y > (1 << 20) + frame.getHeight()) {
    return;
  }
  if (overlays.pressRings && pointer.markedButtonHeld())
    drawPressRings(frame, static_cast<int>(x), static_cast<int>(y));
  if (overlays.cursor) drawCursorPicture(frame, cursor, static_cast<int>(x), static_cast<int>(y));
}

X11FrameGrabber::X11FrameGrabber(Display* display, AreaOrigin origin, GrabOverlays overlays)
    : display(display), origin(std::move(origin)), overlays(overlays), screen(display), cursor(display) {}

bool X11FrameGrabber::grabFrame(PixelBitmap& frame) {
  const ScreenPoint topLeft = origin ? origin() : ScreenPoint{};
  if (!screen.grab(topLeft.x, topLeft.y, frame)) return false;
  ++grabs;
  if (overlays.cursor || overlays.pressRings) {
    drawPointerOverlays(frame, topLeft, pointerState(display), cursor.picture(), overlays);
  }
  return true;
}

}  // namespace vistrel
