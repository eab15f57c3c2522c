// ScreenGrabber: BitBlt from the screen's device context at the inside of
// the capture frame's line, then the cursor.
#include "app/screen_grabber.h"

namespace vistrel {

bool ScreenGrabber::grabFrame(PixelBitmap& frame) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  RECT bounds = {};
  GetWindowRect(captureFrame_, &bounds);
  // The frame line itself is not captured.
  const int left = bounds.left + 1;
  const int top = bounds.top + 1;
  // Parts of the area that lie off the screen stay black.
  clearBitmap(&frame, 0);
  if (HDC dc = frame.getDC()) {
    BitBlt(dc, 0, 0, frame.getWidth(), frame.getHeight(), screen, left, top, SRCCOPY);
    // The overlay writes the pixels directly; GDI may still hold the copy.
    GdiFlush();
  }
  ReleaseDC(nullptr, screen);
  drawCursorOverlay(frame, -left, -top, marks_);
  return true;
}

}  // namespace vistrel
