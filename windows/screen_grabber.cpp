// ScreenGrabber: BitBlt from the screen's device context at the inside of
// the capture frame's line, then the cursor.
#include "windows/screen_grabber.h"

#include "recording/screen_rect.h"

namespace vistrel {

bool ScreenGrabber::grabFrame(PixelBitmap& frame) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  RECT bounds = {};
  GetWindowRect(captureFrame_, &bounds);
  // The frame line itself is not captured.
  const int left = bounds.left + 1;
  const int top = bounds.top + 1;
  const int width = frame.getWidth();
  const int height = frame.getHeight();
  // The virtual screen (all monitors) need not start at (0, 0). Systems
  // without its metrics answer 0 for them, so nothing lies on their screen.
  const int screenLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int screenTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const ScreenRect area{left - screenLeft, top - screenTop, width, height};
  const ScreenRect part =
      clipToScreen(area, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
  HDC dc = frame.getDC();
  // Pixels off the screen are black; only a frame that reaches past an edge
  // needs clearing.
  if (dc == nullptr || part.width != width || part.height != height) clearBitmap(&frame, 0);
  if (dc != nullptr && !isEmpty(part)) {
    // Only the part on the screen is copied: Wine reads nothing but the
    // desktop background when the source rectangle reaches past the screen,
    // so every other window inside the frame would come out black.
    BitBlt(dc, part.left - area.left, part.top - area.top, part.width, part.height, screen, part.left + screenLeft,
           part.top + screenTop, SRCCOPY);
    // The overlay writes the pixels directly; GDI may still hold the copy.
    GdiFlush();
  }
  ReleaseDC(nullptr, screen);
  drawCursorOverlay(frame, -left, -top, marks_);
  return true;
}

}  // namespace vistrel
