// The recording run's frame grab on X11: the screen under the capture area,
// then the press rings and the cursor, as the Windows grab does.
#pragma once

#include "x11/platform/xlib_types.h"

#include <functional>

#include "recording/capture_backend.h"
#include "recording/recording_run.h"
#include "x11/platform/cursor_image.h"
#include "x11/platform/screen_grab.h"

namespace vistrel {

// Which overlays go onto each grabbed frame.
using GrabOverlays = CaptureOverlays;

// The capture area's top-left on the root window now. Asked on every grab,
// so moving the window during a recording pans the area; its size is that
// of the frame, fixed at the start.
struct ScreenPoint {
  int x = 0;
  int y = 0;
};
using AreaOrigin = std::function<ScreenPoint()>;

// Owns the grab and the cursor image of display, which it never closes.
// Whoever reads the display's events passes them to handleEvent, so that the
// cursor is fetched again when it changes. User-interface thread only.
class X11FrameGrabber final : public FrameGrabber {
 public:
  X11FrameGrabber(Display* display, AreaOrigin origin, GrabOverlays overlays);

  // False, with frame untouched, when the server refused the grab.
  bool grabFrame(PixelBitmap& frame) override;
  // True when event was the cursor change (and the image was fetched again).
  bool handleEvent(const XEvent& event) { return cursor.handleEvent(event); }

  // Grabs that succeeded since construction.
  long long framesGrabbed() const { return grabs; }
  ShmScreenGrab& screenGrab() { return screen; }
  CursorImage& cursorImage() { return cursor; }

 private:
  Display* display;
  AreaOrigin origin;
  GrabOverlays overlays;
  ShmScreenGrab screen;
  CursorImage cursor;
  long long grabs = 0;
};

// The overlays of one frame, apart from the grab (the benchmark and the tests
// draw them on frames of their own): the press rings when asked for and a
// marked button is held, then the cursor on top, its hot spot at the
// pointer's place relative to the area's top-left.
struct PointerState;
void drawPointerOverlays(PixelBitmap& frame, const ScreenPoint& areaTopLeft, const PointerState& pointer,
                         const CursorPicture& cursor, GrabOverlays overlays);

}  // namespace vistrel
