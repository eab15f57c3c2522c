// The end-to-end tests' scene: a window of known pictures at a known place,
// another client's window for the recorder to look at. Placed exactly
// (override-redirect, so no window manager moves or decorates it); each
// picture comes from the test on standard input, and "shown" goes back on
// standard output once the server has drawn it.
//
//   vistrel_x11_scene LEFT TOP WIDTH HEIGHT [--square-cursor]
//
// Input: lines "picture" followed by WIDTH x HEIGHT x 4 bytes (blue, green,
// red, pad, top row first), or "quit". --square-cursor gives the window a
// cursor of its own: a 9 x 9 red square whose hot spot is its centre.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool readExactly(std::vector<char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t got = std::fread(bytes.data() + done, 1, bytes.size() - done, stdin);
    if (got == 0) return false;
    done += got;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: vistrel_x11_scene LEFT TOP WIDTH HEIGHT [--square-cursor]\n");
    return 2;
  }
  const int left = std::atoi(argv[1]);
  const int top = std::atoi(argv[2]);
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  const bool squareCursor = argc > 5 && std::strcmp(argv[5], "--square-cursor") == 0;
  if (width < 1 || height < 1 || width > 8192 || height > 8192) return 2;

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "vistrel_x11_scene: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.event_mask = ExposureMask;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, "vistrel-x11-scene");
  if (squareCursor) {
    const std::vector<char> solid(2 * 9, '\xFF');
    const Pixmap shape = XCreateBitmapFromData(display, window, solid.data(), 9, 9);
    XColor red{}, black{};
    red.red = 0xFFFF;
    const Cursor cursor = XCreatePixmapCursor(display, shape, shape, &red, &black, 4, 4);
    XDefineCursor(display, window, cursor);
  }
  XMapRaised(display, window);

  std::vector<char> pixels(static_cast<std::size_t>(width) * height * 4, 0);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                               static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0, pixels.data(),
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
  const GC gc = DefaultGC(display, screen);
  auto draw = [&] {
    XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
  };
  // Mapped and drawn before the first picture is asked for.
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    // Exposures (an xterm closed over the window, say) are drawn again.
    bool exposed = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      exposed = exposed || event.type == Expose;
    }
    if (exposed) draw();
    if (std::strncmp(line, "quit", 4) == 0) break;
    if (std::strncmp(line, "picture", 7) != 0) continue;
    if (!readExactly(pixels)) break;
    draw();
    std::printf("shown\n");
    std::fflush(stdout);
  }
  image->data = nullptr;
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
