// The recording run's screen grab on Windows: the screen under the capture
// frame into the frame bitmap, then the cursor overlay. Windows only.
#pragma once

#include <windows.h>

#include "recording/recording_run.h"
#include "windows/cursor_overlay.h"

namespace vistrel {

class ScreenGrabber final : public FrameGrabber {
 public:
  // captureFrame is the frame control; its position is read on every grab,
  // so moving the window during a recording pans the captured area.
  ScreenGrabber(HWND captureFrame, PressMarks marks) : captureFrame_(captureFrame), marks_(marks) {}

  // frame must have a device context (a ScreenBitmap). False when the
  // screen's device context cannot be had.
  bool grabFrame(PixelBitmap& frame) override;

 private:
  HWND captureFrame_;
  PressMarks marks_;
};

}  // namespace vistrel
