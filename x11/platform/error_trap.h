// Catching the X errors of a few requests without ending the process: Xlib's
// default handler exits on any error, and GDK's reports it as a warning. The
// grab, the shared-memory attach and the hot key expect errors (BadMatch,
// BadAccess) and must answer them, not die of them.
#pragma once

#include "x11/platform/xlib_types.h"

namespace vistrel {

// While one exists, errors of display are recorded here instead of reaching
// the handler that was installed before; errors of other displays still go
// there. Nesting is allowed. User-interface thread only: Xlib's error
// handler is one for the whole process.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits until the server has answered every request sent so far (XSync),
  // then answers the first error code caught since the trap was set or last
  // asked (Success when none), and forgets it. Requests that wait for a reply
  // (XShmGetImage, XGetImage) have had their errors delivered already, and
  // firstErrorSoFar answers without the round trip.
  int sync();
  int firstErrorSoFar();

  // For the process-wide handler.
  static X11ErrorTrap* innermost();
  Display* trappedDisplay() const { return display; }
  X11ErrorTrap* enclosing() const { return outer; }
  void note(int errorCode);
  // The handler that was installed before the trap, as a plain function
  // pointer (Xlib's handler type names an anonymous struct).
  using OpaqueHandler = void (*)();
  OpaqueHandler handlerBefore() const { return previousHandler; }

 private:
  Display* display;
  OpaqueHandler previousHandler = nullptr;
  X11ErrorTrap* outer;
  int firstError = 0;  // Success
};

}  // namespace vistrel
