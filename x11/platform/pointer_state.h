// Where the pointer is and which buttons are held, whatever client's window
// lies under it: the cursor is drawn there and the press rings go around it.
#pragma once

#include "x11/platform/xlib_types.h"

namespace vistrel {

struct PointerState {
  bool onThisScreen = false;  // false: on another screen of the display, or the query failed
  int rootX = 0;
  int rootY = 0;
  // Xlib's Button1Mask ... Button5Mask bits of XQueryPointer's mask.
  static constexpr unsigned int LeftButton = 1u << 8;
  static constexpr unsigned int MiddleButton = 1u << 9;
  static constexpr unsigned int RightButton = 1u << 10;
  static constexpr unsigned int AllButtons = 0x1Fu << 8;
  unsigned int buttonMask = 0;
  // The buttons the press rings mark, as on Windows: the left and the right
  // (the middle and the wheel are not marked).
  bool markedButtonHeld() const { return (buttonMask & (LeftButton | RightButton)) != 0; }
};

// One XQueryPointer on the display's root window (a round trip).
PointerState pointerState(Display* display);

}  // namespace vistrel
