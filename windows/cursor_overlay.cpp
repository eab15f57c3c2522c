// drawCursorOverlay: the cursor image through DrawIconEx into the frame's
// device context, and the press rings under it.
#include "windows/cursor_overlay.h"

#include "overlay/press_rings.h"

namespace vistrel {

namespace {

using GetCursorInfoFunction = BOOL(WINAPI*)(PCURSORINFO);

// GetCursorInfo is missing from the oldest systems, so it is looked up once
// at run time; a failed look-up is not retried.
GetCursorInfoFunction cursorInfoFunction() {
  static const GetCursorInfoFunction function = []() -> GetCursorInfoFunction {
    HMODULE user32 = LoadLibraryA("USER32.dll");
    if (user32 == nullptr) return nullptr;
    return reinterpret_cast<GetCursorInfoFunction>(reinterpret_cast<void*>(GetProcAddress(user32, "GetCursorInfo")));
  }();
  return function;
}

bool buttonDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

}  // namespace

void drawCursorOverlay(PixelBitmap& frame, int offsetX, int offsetY, PressMarks marks) {
  const GetCursorInfoFunction getCursorInfo = cursorInfoFunction();
  if (getCursorInfo == nullptr) return;
  CURSORINFO cursor = {};
  cursor.cbSize = sizeof cursor;
  // On failure the flags stay 0, which draws nothing.
  getCursorInfo(&cursor);
  if (cursor.flags == 0 || cursor.hCursor == nullptr) return;
  // The buttons are asked about only when they matter.
  const bool buttonHeld = marks == PressMarks::On && (buttonDown(VK_LBUTTON) || buttonDown(VK_RBUTTON));
  drawCursorOverlay(frame, offsetX, offsetY, marks, cursor, buttonHeld);
}

void drawCursorOverlay(PixelBitmap& frame, int offsetX, int offsetY, PressMarks marks, const CURSORINFO& cursor,
                       bool buttonHeld) {
  if (cursor.flags == 0 || cursor.hCursor == nullptr) return;
  // On failure the hot spot stays (0, 0) and there are no bitmaps to free.
  ICONINFO icon = {};
  GetIconInfo(cursor.hCursor, &icon);
  // The reported position is that of the hot spot.
  const int x = cursor.ptScreenPos.x + offsetX;
  const int y = cursor.ptScreenPos.y + offsetY;
  if (marks == PressMarks::On && buttonHeld) drawPressRings(frame, x, y);
  HDC dc = frame.getDC();
  if (dc != nullptr) {
    DrawIconEx(dc, x - static_cast<int>(icon.xHotspot), y - static_cast<int>(icon.yHotspot), cursor.hCursor, 0, 0, 0,
               nullptr, DI_NORMAL);
    // The frame's pixels are read directly next; GDI may still hold the
    // drawing in its batch.
    GdiFlush();
  }
  if (icon.hbmColor != nullptr) DeleteObject(icon.hbmColor);
  if (icon.hbmMask != nullptr) DeleteObject(icon.hbmMask);
}

}  // namespace vistrel
