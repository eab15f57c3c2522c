// ScreenGrabber: BitBlt from the screen's device context at the inside of
// the capture frame's line, then the cursor.
#include "windows/screen_grabber.h"

#include <algorithm>

namespace vistrel {

namespace {

// The part of an area that lies on the virtual screen (all monitors), in
// screen coordinates; empty (right <= left or bottom <= top) when none does.
// Systems without the virtual-screen metrics answer 0 for them, so nothing
// lies on their screen.
struct ScreenPart {
  long long left, top, right, bottom;
  bool empty() const { return right <= left || bottom <= top; }
};

ScreenPart partOnScreen(int left, int top, int width, int height) {
  const long long screenLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const long long screenTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const long long screenRight = screenLeft + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const long long screenBottom = screenTop + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return ScreenPart{std::max<long long>(left, screenLeft), std::max<long long>(top, screenTop),
                    std::min<long long>(left + static_cast<long long>(width), screenRight),
                    std::min<long long>(top + static_cast<long long>(height), screenBottom)};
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
  const int width = frame.getWidth();
  const int height = frame.getHeight();
  const ScreenPart part = partOnScreen(left, top, width, height);
  const bool whole = !part.empty() && part.left == left && part.top == top && part.right == left + width &&
                     part.bottom == top + height;
  HDC dc = frame.getDC();
  // Pixels off the screen are black; only a frame that reaches past an edge
  // needs clearing.
  if (dc == nullptr || !whole) clearBitmap(&frame, 0);
  if (dc != nullptr && !part.empty()) {
    // Only the part on the screen is copied: Wine reads nothing but the
    // desktop background when the source rectangle reaches past the screen,
    // so every other window inside the frame would come out black.
    const int x = static_cast<int>(part.left - left);
    const int y = static_cast<int>(part.top - top);
    BitBlt(dc, x, y, static_cast<int>(part.right - part.left), static_cast<int>(part.bottom - part.top), screen,
           static_cast<int>(part.left), static_cast<int>(part.top), SRCCOPY);
    // The overlay writes the pixels directly; GDI may still hold the copy.
    GdiFlush();
  }
  ReleaseDC(nullptr, screen);
  drawCursorOverlay(frame, -left, -top, marks_);
  return true;
}

}  // namespace vistrel
