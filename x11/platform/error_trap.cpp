// X11ErrorTrap: a stack of traps behind one process-wide Xlib error handler.
#include "x11/platform/error_trap.h"

#include <X11/Xlib.h>

namespace vistrel {

namespace {

X11ErrorTrap* innermostTrap = nullptr;

using XlibErrorHandler = int (*)(Display*, XErrorEvent*);

int handleError(Display* display, XErrorEvent* error) {
  for (X11ErrorTrap* trap = innermostTrap; trap != nullptr; trap = trap->enclosing()) {
    // Serials wrap only after 2^32 or 2^64 requests, far beyond a trap's life.
    if (trap->trappedDisplay() != display || error->serial < trap->firstSerial()) continue;
    trap->note(error->error_code);
    return 0;
  }
  // Not one of ours: the handler installed before the outermost trap.
  X11ErrorTrap* outermost = innermostTrap;
  while (outermost != nullptr && outermost->enclosing() != nullptr) outermost = outermost->enclosing();
  if (outermost == nullptr || outermost->handlerBefore() == nullptr) return 0;
  return reinterpret_cast<XlibErrorHandler>(outermost->handlerBefore())(display, error);
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display(display), outer(innermostTrap), startSerial(NextRequest(display)) {
  previousHandler = reinterpret_cast<OpaqueHandler>(XSetErrorHandler(handleError));
  innermostTrap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
  // The requests sent under the trap are answered before the handler goes;
  // after a reply they already are.
  if (LastKnownRequestProcessed(display) + 1 < NextRequest(display)) XSync(display, False);
  innermostTrap = outer;
  XSetErrorHandler(reinterpret_cast<XlibErrorHandler>(previousHandler));
}

X11ErrorTrap* X11ErrorTrap::innermost() { return innermostTrap; }

void X11ErrorTrap::note(int errorCode) {
  if (firstError == Success) firstError = errorCode;
}

int X11ErrorTrap::sync() {
  XSync(display, False);
  return firstErrorSoFar();
}

int X11ErrorTrap::firstErrorSoFar() {
  const int error = firstError;
  firstError = Success;
  return error;
}

}  // namespace vistrel
