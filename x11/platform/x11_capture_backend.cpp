// X11CaptureBackend: one Display of its own, the X11FrameGrabber on it, and
// the loss of the connection, after which Xlib ends the process: the file is
// finished from Xlib's handler first.
#include "x11/platform/x11_capture_backend.h"

#include <cstdlib>
#include <utility>

#include "x11/platform/frame_grabber.h"
#include "x11/platform/no_display.h"
#include "x11/platform/screen_grab.h"

// After the core's headers: Xlib's macros clash with their enumerations.
#include <X11/Xlib.h>

namespace vistrel {

namespace {

// What Xlib's handler calls; one backend at a time sets it.
std::function<void(const std::string&)> finishBeforeExit;

int connectionLost(Display*) {
  // Xlib ends the process after this handler. Every request to the server
  // is made between frames as far as the outputs are concerned (the grab
  // comes before the run hands anything to them), so they can be closed
  // here: nothing of the file needs the server.
  if (finishBeforeExit) finishBeforeExit("the connection to the X display was lost; the recording stopped.");
  std::_Exit(1);
}

class X11CaptureBackend final : public CaptureBackend {
 public:
  explicit X11CaptureBackend(Display* display) : display(display), screen(display) {}
  ~X11CaptureBackend() override {
    XSetIOErrorHandler(nullptr);
    finishBeforeExit = nullptr;
    frameGrabber.reset();
    XCloseDisplay(display);
  }

  std::string outputName() const override { return "the screen"; }
  OutputSize outputSize() const override { return OutputSize{screen.screenWidth(), screen.screenHeight()}; }

  FrameBitmapFactory frameBitmaps() override {
    // The frames are shared segments, which the server fills without a copy.
    Display* shared = display;
    return [shared](int width, int height) { return makeSharedFrameBitmap(shared, width, height); };
  }

  std::string startGrabbing(const ScreenRect& area, CaptureOverlays overlays) override {
    const ScreenPoint topLeft{area.left, area.top};
    frameGrabber = std::make_unique<X11FrameGrabber>(
        display, [topLeft] { return topLeft; }, overlays);
    return std::string();
  }
  FrameGrabber& grabber() override { return *frameGrabber; }

  std::string serviceEvents() override {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (frameGrabber) frameGrabber->handleEvent(event);
    }
    return std::string();
  }

  void beforeFatalLoss(std::function<void(const std::string& why)> finish) override {
    finishBeforeExit = std::move(finish);
    XSetIOErrorHandler(connectionLost);
  }

  long long framesGrabbed() const override { return frameGrabber ? frameGrabber->framesGrabbed() : 0; }

 private:
  Display* display;
  // Reads the screen's size; the grabber has a grab of its own.
  ShmScreenGrab screen;
  std::unique_ptr<X11FrameGrabber> frameGrabber;
};

}  // namespace

std::unique_ptr<CaptureBackend> openX11CaptureBackend(const std::string& outputName, std::string* problem) {
  if (!outputName.empty()) {
    *problem = "--output names a Wayland output; on X11 the area is in the coordinates of the one screen.";
    return nullptr;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    *problem = noDisplayMessage();
    return nullptr;
  }
  return std::make_unique<X11CaptureBackend>(display);
}

}  // namespace vistrel
