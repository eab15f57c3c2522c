// PauseHotKey: XGrabKey of P with Control and Mod1 (Alt) and each lock
// combination; BadAccess from any of them means another client has it.
#include "x11/platform/hot_key.h"

#include "x11/platform/error_trap.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vistrel {

namespace {

constexpr unsigned int HotKeyModifiers = ControlMask | Mod1Mask;

// The modifier bit NumLock sits on, which servers assign as they like
// (usually Mod2); 0 when no modifier carries it.
unsigned int findNumLockMask(Display* display) {
  const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
  if (numLock == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return 0;
  unsigned int mask = 0;
  for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) {
        mask = 1u << modifier;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

}  // namespace

PauseHotKey::PauseHotKey(Display* display)
    : display(display), keyCode(XKeysymToKeycode(display, XK_p)), numLockMask(findNumLockMask(display)) {}

PauseHotKey::~PauseHotKey() { release(); }

void PauseHotKey::ungrabAll() {
  const unsigned int locks[] = {0, LockMask, numLockMask, LockMask | numLockMask};
  for (unsigned int lock : locks) {
    XUngrabKey(display, keyCode, HotKeyModifiers | lock, DefaultRootWindow(display));
  }
}

bool PauseHotKey::grab() {
  if (grabbed) return true;
  if (keyCode == 0) return false;
  const unsigned int locks[] = {0, LockMask, numLockMask, LockMask | numLockMask};
  X11ErrorTrap trap(display);
  for (unsigned int lock : locks) {
    XGrabKey(display, keyCode, HotKeyModifiers | lock, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  }
  if (trap.sync() != Success) {
    // Some combinations may have been ours; none is kept. Ungrabbing a
    // combination held by another client does not touch its grab.
    ungrabAll();
    trap.sync();
    return false;
  }
  grabbed = true;
  return true;
}

void PauseHotKey::release() {
  if (!grabbed) return;
  X11ErrorTrap trap(display);
  ungrabAll();
  grabbed = false;
}

bool PauseHotKey::matches(const XEvent& event) const {
  if (event.type != KeyPress || keyCode == 0) return false;
  const unsigned int ignored = LockMask | numLockMask;
  return event.xkey.keycode == keyCode && (event.xkey.state & ~ignored & 0xFF) == HotKeyModifiers;
}

}  // namespace vistrel
