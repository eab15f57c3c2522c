// Catching the X errors of a few requests without ending the process: Xlib's
// default handler exits on any error, and GDK's reports it as a warning. The
// grab, the shared-memory attach and the hot key expect errors (BadMatch,
// BadAccess) and must answer them, not die of them.
#pragma once

#include "x11/platform/xlib_types.h"

namespace vistrel {

// While one exists, errors of the requests that display sends from its
// construction on are recorded here instead of reaching the handler that was
// installed before; errors of earlier requests (another part of the program
// may have some outstanding) and of other displays still go there. Nesting
// is allowed. Costs no round trip of its own unless requests are still
// unanswered when it goes. User-interface thread only: Xlib's error handler
// is one for the whole process.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits until the server has answered every request sent so far (XSync),
  // then answers the first error code caught since the trap was set or last
  // asked (Success when none), and forgets it. After a request that waits
  // for its reply (XShmGetImage, XGetImage), everything sent before it has
  // been answered too, and firstErrorSoFar answers without the round trip.
  int sync();
  int firstErrorSoFar();

  // For the process-wide handler.
  static X11ErrorTrap* innermost();
  Display* trappedDisplay() const { return display; }
  unsigned long firstSerial() const { return startSerial; }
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
  unsigned long startSerial;  // the first request the trap answers for
  int firstError = 0;         // Success
};

}  // namespace vistrel
