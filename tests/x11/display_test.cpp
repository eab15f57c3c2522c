// The platform layer against a real X server (an Xvfb of the test's own):
// the grab against XGetImage of the same pixels, on and off the screen and
// through segment rebuilds; the hot key between two clients; the cursor of
// another window and the pointer's place.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "raster/memory_bitmap.h"
#include "tests/support/pixel_at.h"
#include "tests/x11/private_x_server.h"
#include "x11/platform/cursor_image.h"
#include "x11/platform/frame_grabber.h"
#include "x11/platform/hot_key.h"
#include "x11/platform/pointer_state.h"
#include "x11/platform/screen_grab.h"

// After the project's headers: Xlib's macros clash with the core's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace vistrel {
namespace {

using testing::at;

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

class X11DisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new testing::PrivateXServer("640x480x24"); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    if (server->name().empty()) GTEST_SKIP() << "no Xvfb to test against";
    display = connect();
    ASSERT_TRUE(display) << "cannot connect to " << server->name();
  }

  DisplayHandle connect() const { return DisplayHandle(XOpenDisplay(server->name().c_str())); }

  // An override-redirect window (placed exactly, with no window manager)
  // showing random pixels; the picture is the server's, read back by the
  // reference below.
  Window showNoise(int left, int top, int width, int height, unsigned seed) {
    Display* d = display.get();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window window =
        XCreateWindow(d, DefaultRootWindow(d), left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                      0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(d, window);
    XSync(d, False);
    std::vector<char> bytes(static_cast<std::size_t>(width) * height * 4);
    std::mt19937 random(seed);
    for (char& b : bytes) b = static_cast<char>(random());
    XImage* image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 24, ZPixmap, 0, bytes.data(),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    // Exposure would clear the window to its background after the picture;
    // with no background the picture stays.
    XSetWindowBackgroundPixmap(d, window, None);
    XPutImage(d, window, DefaultGC(d, DefaultScreen(d)), image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    image->data = nullptr;
    XDestroyImage(image);
    XSync(d, False);
    return window;
  }

  // What XGetImage answers for the on-screen rectangle, alpha cleared.
  std::vector<Pixel> reference(int left, int top, int width, int height) {
    XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::vector<Pixel> pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(static_cast<Pixel>(XGetPixel(image, x, y)) & 0x00FFFFFF);
    }
    XDestroyImage(image);
    return pixels;
  }

  static testing::PrivateXServer* server;
  DisplayHandle display;
};

testing::PrivateXServer* X11DisplayTest::server = nullptr;

TEST_F(X11DisplayTest, GrabsWhatXGetImageSeesWithAlphaZeroAndBlackOffTheScreen) {
  const Window window = showNoise(30, 20, 300, 200, 1);
  ShmScreenGrab grab(display.get());
  EXPECT_TRUE(grab.usesSharedMemory());
  EXPECT_EQ(grab.screenWidth(), ScreenWidth);
  EXPECT_EQ(grab.screenHeight(), ScreenHeight);
  // Each area in turn, so the segment is made again for every new on-screen
  // size and reused when one repeats.
  const struct {
    const char* what;
    int left, top, width, height;
  } cases[] = {
      {"inside", 40, 30, 100, 80},
      {"across the window's edge", 0, 0, 200, 150},
      {"the same size again", 100, 60, 200, 150},
      {"over the left and top edges", -50, -40, 200, 150},
      {"over the right and bottom edges", 560, 400, 160, 120},
      {"larger than the screen", -10, -10, ScreenWidth + 20, ScreenHeight + 20},
      {"wholly off the screen", ScreenWidth + 5, 0, 50, 50},
      {"inside, smaller", 35, 25, 7, 3},
  };
  // Into a frame of the heap, through the copy, and into a frame that is a
  // segment of its own, which the server fills directly when the area lies
  // wholly on the screen (leaving its alpha byte as it was: the frame was
  // cleared to an opaque colour, so only the colour is compared there).
  for (const auto& c : cases) {
    for (const bool sharedFrame : {false, true}) {
      std::unique_ptr<PixelBitmap> bitmap = sharedFrame ? makeSharedFrameBitmap(display.get(), c.width, c.height)
                                                        : std::make_unique<MemoryBitmap>(c.width, c.height, 4);
      ASSERT_TRUE(hasPixels(bitmap.get()));
      EXPECT_EQ(dynamic_cast<MemoryBitmap*>(bitmap.get()) == nullptr, sharedFrame);
      PixelBitmap& frame = *bitmap;
      clearBitmap(&frame, 0xFF123456);
      ASSERT_TRUE(grab.grab(c.left, c.top, frame)) << c.what;
      const int onLeft = std::max(c.left, 0);
      const int onTop = std::max(c.top, 0);
      const int onRight = std::min(c.left + c.width, ScreenWidth);
      const int onBottom = std::min(c.top + c.height, ScreenHeight);
      std::vector<Pixel> expected;
      if (onRight > onLeft && onBottom > onTop) expected = reference(onLeft, onTop, onRight - onLeft, onBottom - onTop);
      int wrong = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const int sx = c.left + x, sy = c.top + y;
          const bool on = sx >= onLeft && sx < onRight && sy >= onTop && sy < onBottom;
          const Pixel want =
              on ? expected[static_cast<std::size_t>(sy - onTop) * (onRight - onLeft) + (sx - onLeft)] : 0u;
          wrong += (at(frame, x, y) & (sharedFrame ? 0x00FFFFFFu : 0xFFFFFFFFu)) != want;
        }
      }
      EXPECT_EQ(wrong, 0) << c.what << (sharedFrame ? " (shared frame)" : "");
    }
  }
  XDestroyWindow(display.get(), window);
}

TEST_F(X11DisplayTest, TheHotKeyIsRefusedWhileAnotherClientHoldsIt) {
  const DisplayHandle other = connect();
  ASSERT_TRUE(other);
  PauseHotKey first(display.get());
  PauseHotKey second(other.get());
  ASSERT_TRUE(first.grab());
  EXPECT_TRUE(first.held());
  EXPECT_FALSE(second.grab());
  EXPECT_FALSE(second.held());
  // The refused client's clean-up left the holder's grab alone.
  EXPECT_FALSE(second.grab());
  first.release();
  EXPECT_TRUE(second.grab());
  EXPECT_FALSE(first.grab());
}

TEST_F(X11DisplayTest, TheHotKeyMatchesControlAltPWithEitherLock) {
  PauseHotKey key(display.get());
  XEvent event{};
  event.type = KeyPress;
  event.xkey.keycode = XKeysymToKeycode(display.get(), XK_p);
  const struct {
    unsigned int state;
    bool matches;
  } cases[] = {
      {ControlMask | Mod1Mask, true},
      {ControlMask | Mod1Mask | LockMask, true},
      {ControlMask | Mod1Mask | Mod2Mask, true},  // NumLock on Xvfb's default map
      {ControlMask | Mod1Mask | LockMask | Mod2Mask, true},
      {ControlMask, false},
      {Mod1Mask, false},
      {ControlMask | Mod1Mask | ShiftMask, false},
  };
  for (const auto& c : cases) {
    event.xkey.state = c.state;
    EXPECT_EQ(key.matches(event), c.matches) << c.state;
  }
  event.xkey.state = ControlMask | Mod1Mask;
  event.type = KeyRelease;
  EXPECT_FALSE(key.matches(event));
  event.type = KeyPress;
  event.xkey.keycode = XKeysymToKeycode(display.get(), XK_o);
  EXPECT_FALSE(key.matches(event));
}

TEST_F(X11DisplayTest, TheCursorOfAnotherClientIsFetchedWhenItChangesAndDrawnAtThePointer) {
  // Another client's window with a cursor of its own: a 9 x 9 red square
  // whose hot spot is its centre.
  const DisplayHandle other = connect();
  ASSERT_TRUE(other);
  Display* o = other.get();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(o, DefaultScreen(o));
  const Window window = XCreateWindow(o, DefaultRootWindow(o), 300, 200, 100, 100, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  const std::vector<char> solid(9 * 2, '\xFF');
  const Pixmap shape = XCreateBitmapFromData(o, window, solid.data(), 9, 9);
  XColor red{}, black{};
  red.red = 0xFFFF;
  const Cursor cursor = XCreatePixmapCursor(o, shape, shape, &red, &black, 4, 4);
  XDefineCursor(o, window, cursor);
  XMapRaised(o, window);
  XWarpPointer(o, None, DefaultRootWindow(o), 0, 0, 0, 0, 10, 10);
  XSync(o, False);

  X11FrameGrabber grabber(
      display.get(),
      [] {
        return ScreenPoint{280, 180};
      },
      GrabOverlays{true, false});
  CursorImage& image = grabber.cursorImage();
  ASSERT_TRUE(image.available());
  XWarpPointer(o, None, DefaultRootWindow(o), 0, 0, 0, 0, 350, 250);
  XSync(o, False);
  // The change arrives as an event on our connection.
  bool changed = false;
  for (int attempt = 0; attempt < 200 && !changed; ++attempt) {
    while (!changed && XPending(display.get()) > 0) {
      XEvent event;
      XNextEvent(display.get(), &event);
      changed = grabber.handleEvent(event);
    }
    if (!changed) usleep(10000);
  }
  ASSERT_TRUE(changed);
  const CursorPicture& picture = image.picture();
  ASSERT_EQ(picture.width, 9);
  ASSERT_EQ(picture.height, 9);
  EXPECT_EQ(picture.hotSpotX, 4);
  EXPECT_EQ(picture.hotSpotY, 4);
  EXPECT_EQ(picture.premultiplied[40], 0xFFFF0000u);

  const PointerState pointer = pointerState(display.get());
  EXPECT_TRUE(pointer.onThisScreen);
  EXPECT_EQ(pointer.rootX, 350);
  EXPECT_EQ(pointer.rootY, 250);
  EXPECT_FALSE(pointer.markedButtonHeld());

  // The area starts at (280, 180): the pointer is at frame (70, 70), the
  // square covers 66..74 on the black window.
  MemoryBitmap frame(140, 140, 4);
  ASSERT_TRUE(grabber.grabFrame(frame));
  EXPECT_EQ(grabber.framesGrabbed(), 1);
  EXPECT_EQ(at(frame, 70, 70), 0x00FF0000u);
  EXPECT_EQ(at(frame, 66, 66), 0x00FF0000u);
  EXPECT_EQ(at(frame, 74, 74), 0x00FF0000u);
  EXPECT_EQ(at(frame, 65, 70), 0x00000000u);
  EXPECT_EQ(at(frame, 75, 70), 0x00000000u);

  XFreeCursor(o, cursor);
  XFreePixmap(o, shape);
  XDestroyWindow(o, window);
  XSync(o, False);
}

}  // namespace
}  // namespace vistrel
