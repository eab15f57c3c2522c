// pointerState: XQueryPointer's root position and button bits.
#include "x11/platform/pointer_state.h"

#include <X11/Xlib.h>

namespace vistrel {

PointerState pointerState(Display* display) {
  PointerState state;
  Window rootReturn = 0, child = 0;
  int windowX = 0, windowY = 0;
  unsigned int mask = 0;
  // When the pointer is on another screen the call answers False, and rootX and rootY do not refer
  // to this root window, so callers check onThisScreen first.
  const Bool sameScreen = XQueryPointer(display, DefaultRootWindow(display), &rootReturn, &child, &state.rootX,
                                        &state.rootY, &windowX, &windowY, &mask);
  state.onThisScreen = sameScreen == True;
  static_assert(PointerState::AllButtons == (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask));
  // The mask also carries modifier keys such as Shift in its low bits; they are dropped.
  state.buttonMask = mask & PointerState::AllButtons;
  return state;
}

}  // namespace vistrel
