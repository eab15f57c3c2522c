// A way to the screen's pixels for a recorder without a window: the X
// server, a Wayland compositor's own screen copy, or the desktop's portal.
// Each Linux front end implements it; the command-line recorder drives the
// run through whichever one it opened. Portable: no system header here.
#pragma once

#include <functional>
#include <string>

#include "recording/recording_run.h"
#include "recording/screen_rect.h"

namespace vistrel {

// Which overlays go onto each grabbed frame.
struct CaptureOverlays {
  bool cursor = true;
  // Rings while the left or right button is held (RecordPrefs::MousePress).
  bool pressRings = false;
};

// An output's size in its logical coordinates, those the area is given in.
struct OutputSize {
  int width = 0;
  int height = 0;
};

// Opened on one output (a monitor, or the one X screen) and kept for one
// recording. User-interface thread only; the run it feeds is destroyed
// before it.
class CaptureBackend {
 public:
  virtual ~CaptureBackend() = default;

  // The output the area lies on, as the user names it (for messages).
  virtual std::string outputName() const = 0;
  virtual OutputSize outputSize() const = 0;

  // The bitmaps the run composes frames in.
  virtual FrameBitmapFactory frameBitmaps() = 0;

  // Starts taking area (wholly on the output) with those overlays; the
  // grabber lives as long as the backend. An empty answer means it could
  // start; else it says why, as a sentence.
  virtual std::string startGrabbing(const ScreenRect& area, CaptureOverlays overlays) = 0;
  virtual FrameGrabber& grabber() = 0;

  // Reads what the display sent since the last call, between ticks. An
  // empty answer while the display is there; a sentence once it is gone
  // (the connection lost, the output unplugged), and then the recording
  // ends with the frames it has.
  virtual std::string serviceEvents() = 0;

  // Where the connection's loss ends the process at once (Xlib does),
  // finish is called first, with the sentence to show; it must finish the
  // file. Others report the loss from serviceEvents and never call it.
  virtual void beforeFatalLoss(std::function<void(const std::string& why)> finish) { (void)finish; }

  // Frames taken since startGrabbing.
  virtual long long framesGrabbed() const = 0;
};

}  // namespace vistrel
