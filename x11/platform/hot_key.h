// The pause key Control+Alt+P for the whole screen: a passive key grab on
// the root window, so it reaches the recorder whichever client has the focus.
#pragma once

#include "x11/platform/xlib_types.h"

namespace vistrel {

// Grabbed with and without Lock and NumLock, since X matches modifiers
// exactly and either lock would otherwise swallow the key. User-interface
// thread only; the key events go to whoever reads the display's events.
class PauseHotKey {
 public:
  explicit PauseHotKey(Display* display);
  ~PauseHotKey();
  PauseHotKey(const PauseHotKey&) = delete;
  PauseHotKey& operator=(const PauseHotKey&) = delete;

  // Grabs the key. False, holding nothing, when another client holds any of
  // the combinations already (the server answers BadAccess) or the keyboard
  // has no P. Grabbing again while held answers true.
  bool grab();
  void release();
  bool held() const { return grabbed; }
  // Whether event is a press of the key (with any of the locks).
  bool matches(const XEvent& event) const;

 private:
  void ungrabAll();

  Display* display;
  unsigned char keyCode = 0;  // Xlib's KeyCode
  unsigned int numLockMask = 0;
  bool grabbed = false;
};

}  // namespace vistrel
