// A full-motion scene for the recorder comparison: a window at the top left
// of the screen that shows a textured page panning diagonally, so that every
// frame changes everywhere, one state per 1/FPS second, each state's number
// stamped into its top-left corner as 16 black or white squares (bit 15
// first) that a reader of any recording can count. The page is in shared
// memory and each state is one XShmPutImage from a moving offset, so that
// the scene keeps its rate at 3840 x 2160.
//
//   pan_scene WIDTH HEIGHT FPS STATES
//
// Prints "ready" once the window shows state 0, waits for a line on
// standard input, plays states 1 .. STATES - 1 on schedule, prints "done" and
// how many states came late, and keeps the last state on show until
// standard input ends.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

constexpr int StepX = 3;
constexpr int StepY = 2;
constexpr int StampBits = 16;
constexpr int StampSquare = 16;

// A desktop-like page: soft gradients under rows of glyph-like strokes, so
// that compressors find what they find on a screen.
void paintPage(std::uint32_t* pixels, int width, int height) {
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t red = 180 + (x * 60 / width);
      const std::uint32_t green = 190 + (y * 50 / height);
      const std::uint32_t blue = 210 + ((x + y) % 40);
      pixels[static_cast<std::size_t>(y) * width + x] = (red << 16) | (green << 8) | blue;
    }
  }
  for (int top = 4; top + 14 < height; top += 18) {
    for (int left = 4; left + 8 < width; left += 9) {
      if (random() % 5 == 0) continue;
      std::mt19937 shape(random() % 64);
      for (int y = 1; y < 12; ++y) {
        for (int x = 1; x < 7; ++x) {
          const unsigned roll = shape() % 8;
          std::uint32_t& pixel = pixels[static_cast<std::size_t>(top + y) * width + left + x];
          if (roll < 3) pixel = 0x14141E;
          if (roll == 3) pixel = 0x8C8C96;
        }
      }
    }
  }
}

void showState(Display* display, Window window, GC gc, XImage* page, int width, int height, int state) {
  XShmPutImage(display, window, gc, page, state * StepX, state * StepY, 0, 0, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
  for (int bit = 0; bit < StampBits; ++bit) {
    XSetForeground(display, gc, ((state >> (StampBits - 1 - bit)) & 1) != 0 ? 0x000000 : 0xFFFFFF);
    XFillRectangle(display, window, gc, bit * StampSquare, 0, StampSquare, StampSquare);
  }
  XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: pan_scene WIDTH HEIGHT FPS STATES\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const int fps = std::atoi(argv[3]);
  const int states = std::atoi(argv[4]);
  if (width < StampBits * StampSquare || height < StampSquare || fps < 1 || states < 1 || states >= 1 << StampBits) {
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || !XShmQueryExtension(display)) {
    std::fprintf(stderr, "pan_scene: no X display with MIT-SHM\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, screen);
  const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);

  const int pageWidth = width + states * StepX;
  const int pageHeight = height + states * StepY;
  XShmSegmentInfo segment{};
  XImage* page = XShmCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, nullptr, &segment,
                                 static_cast<unsigned>(pageWidth), static_cast<unsigned>(pageHeight));
  segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(page->bytes_per_line) * pageHeight, IPC_CREAT | 0600);
  segment.shmaddr = page->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  paintPage(reinterpret_cast<std::uint32_t*>(page->data), pageWidth, pageHeight);

  showState(display, window, gc, page, width, height, 0);
  std::printf("ready\n");
  std::fflush(stdout);
  char line[64];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return 0;

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  int late = 0;
  for (int state = 1; state < states; ++state) {
    const auto due = start + state * period;
    if (Clock::now() > due + period / 2) ++late;
    std::this_thread::sleep_until(due);
    showState(display, window, gc, page, width, height, state);
  }
  std::this_thread::sleep_until(start + states * period);
  std::printf("done %d late\n", late);
  std::fflush(stdout);
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
  }
  XShmDetach(display, &segment);
  shmdt(segment.shmaddr);
  XCloseDisplay(display);
  return 0;
}
