// ScreenGrabber: BitBlt from the screen's device context at the inside of
// the capture frame's line, then the cursor.
#include "windows/screen_grabber.h"

namespace vistrel {

namespace {

// Whether the area lies wholly on the virtual screen (all monitors). Systems
// without the virtual-screen metrics answer 0 for them, so nothing is.
bool onScreen(int left, int top, int width, int height) {
  const long long screenLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const long long screenTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const long long screenRight = screenLeft + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const long long screenBottom = screenTop + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return left >= screenLeft && top >= screenTop && left + static_cast<long long>(width) <= screenRight &&
         top + static_cast<long long>(height) <= screenBottom;
}

}  // namespace

bool ScreenGrabber::grabFrame(PixelBitmap& frame) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  RECT bounds = {};
  GetWindowRect(captureFrame_, &bounds);
  // The frame line itself is not captured.
  const int left = bounds.left + 1;
  const int top = bounds.top + 1;
  // BitBlt writes every pixel that lies on the screen; pixels off it are
  // black, so the frame is cleared first only when some lie off it.
  HDC dc = frame.getDC();
  if (dc == nullptr || !onScreen(left, top, frame.getWidth(), frame.getHeight())) clearBitmap(&frame, 0);
  if (dc != nullptr) {
    BitBlt(dc, 0, 0, frame.getWidth(), frame.getHeight(), screen, left, top, SRCCOPY);
    // The overlay writes the pixels directly; GDI may still hold the copy.
    GdiFlush();
  }
  ReleaseDC(nullptr, screen);
  drawCursorOverlay(frame, -left, -top, marks_);
  return true;
}

}  // namespace vistrel
