// The native recorder's capture tick on a real X server, in its parts: the
// MIT-SHM grab, the pointer's overlays (XQueryPointer, the press rings, the
// cursor), and the run's output step (the elapsed-time box with the GIF step
// or the stream's addFrame), at 1920 x 1080 and 640 x 480 on typing,
// terminal and scrolling content, 1000 ticks each; then the 30 ms tick's
// lateness with that work on it. The content is put on a window of the
// benchmark's own before each tick, outside the timing. Outputs go to
// /dev/null, so the disk is not measured.
//
// Usage: x11_tick_bench [TICKS [CASES]] on the display in DISPLAY
// (tick_bench.sh makes one). CASES picks the cases whose name ("1920x1080
// typing gif", "lateness") contains it; the stream on terminal content at
// 1080p alone takes minutes, since its encoder is slow there.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/capture_stream/scenes.h"
#include "bench/gif/screen_content.h"
#include "raster/memory_bitmap.h"
#include "recording/recording_run.h"
#include "linux/cli/tick_clock.h"
#include "x11/platform/cursor_image.h"
#include "x11/platform/frame_grabber.h"
#include "x11/platform/pointer_state.h"
#include "x11/platform/screen_grab.h"

// After the project's headers: Xlib's macros clash with the core's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vistrel {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Samples {
  std::vector<double> ms;
  void add(double value) { ms.push_back(value); }
  double mean() const {
    double sum = 0;
    for (double v : ms) sum += v;
    return ms.empty() ? 0 : sum / static_cast<double>(ms.size());
  }
  double quantile(double q) const {
    if (ms.empty()) return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
  }
  double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

enum class Content { Typing, Terminal, Scrolling };
const char* nameOf(Content content) {
  return content == Content::Typing ? "typing" : content == Content::Terminal ? "terminal" : "scrolling";
}

// The content, frame by frame, as the bench scenes make it.
class Script {
 public:
  Script(Content content, int width, int height, int frames) : content(content) {
    if (content == Content::Terminal) {
      for (int i = 0; i < 8; ++i) terminal.push_back(bench::screenFrame(width, height, i));
    } else {
      scenes = std::make_unique<bench::SceneFrames>(
          content == Content::Typing ? bench::Scene::Typing : bench::Scene::Scrolling, width, height, frames + 2);
    }
  }
  const PixelBitmap& frame(int i) {
    if (content == Content::Terminal) return *terminal[static_cast<std::size_t>(i % 8)];
    return scenes->frame(i);
  }

 private:
  Content content;
  std::unique_ptr<bench::SceneFrames> scenes;
  std::vector<std::unique_ptr<MemoryBitmap>> terminal;
};

// A window at the screen's top-left that shows the script's frames.
class ContentWindow {
 public:
  ContentWindow(Display* display, int width, int height) : display(display), width(width), height(height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect, &attributes);
    XSetWindowBackgroundPixmap(display, window, None);
    XMapRaised(display, window);
    XSync(display, False);
    pixels.resize(static_cast<std::size_t>(width) * height);
    image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 24, ZPixmap, 0,
                         reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                         static_cast<unsigned>(height), 32, width * 4);
  }
  ~ContentWindow() {
    image->data = nullptr;
    XDestroyImage(image);
    XDestroyWindow(display, window);
    XSync(display, False);
  }
  void show(const PixelBitmap& frame) {
    for (int y = 0; y < height; ++y) std::copy_n(rowAddress(frame, y), width, pixels.data() + y * width);
    XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), image, 0, 0, 0, 0,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
  }

 private:
  Display* display;
  int width, height;
  Window window = 0;
  std::vector<Pixel> pixels;
  XImage* image = nullptr;
};

// The grab and the overlays, each timed.
class TimedGrabber final : public FrameGrabber {
 public:
  TimedGrabber(Display* display) : display(display), screen(display), cursor(display) {}
  bool grabFrame(PixelBitmap& frame) override {
    const auto start = Clock::now();
    const bool grabbed = screen.grab(0, 0, frame);
    lastGrab = msSince(start);
    const auto overlaysStart = Clock::now();
    drawPointerOverlays(frame, ScreenPoint{0, 0}, pointerState(display), cursor.picture(), GrabOverlays{true, true});
    lastOverlays = msSince(overlaysStart);
    return grabbed;
  }
  double lastGrab = 0;
  double lastOverlays = 0;

 private:
  Display* display;
  ShmScreenGrab screen;
  CursorImage cursor;
};

std::string nullOutput(const char* extension) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vistrel-x11-tick-bench-" + std::to_string(getpid()) + extension))
          .string();
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/null", path);
  return path;
}

struct TickParts {
  Samples grab, overlays, output, tick;
};

TickParts measureTicks(Display* display, Content content, int width, int height, const char* extension, int ticks) {
  Script script(content, width, height, ticks + 2);
  ContentWindow window(display, width, height);
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, width / 2, height / 2);
  TimedGrabber grabber(display);
  const std::string path = nullOutput(extension);
  RecordingRun run([display](int w, int h) { return makeSharedFrameBitmap(display, w, h); });
  run.maxfps = 2000;
  run.prerollMs = 0;
  run.options.prefs = RecordPrefs::ElapsedTime | RecordPrefs::MousePress;
  run.lastfn = path;
  std::uint32_t now = 1000;
  TickParts parts;
  if (run.start(width, height, now).any) {
    std::fprintf(stderr, "the output did not open\n");
    return parts;
  }
  window.show(script.frame(0));
  run.captureTick(now, grabber);
  for (int i = 1; i <= ticks; ++i) {
    window.show(script.frame(i));
    now += 30;
    const auto start = Clock::now();
    run.captureTick(now, grabber);
    const double tick = msSince(start);
    parts.grab.add(grabber.lastGrab);
    parts.overlays.add(grabber.lastOverlays);
    parts.output.add(tick - grabber.lastGrab - grabber.lastOverlays);
    parts.tick.add(tick);
  }
  run.end(now);
  std::filesystem::remove(path);
  return parts;
}

// The 30 ms tick on absolute deadlines with the 1080p typing GIF tick as
// its work, and another client drawing the content between ticks.
void measureLateness(Display* display, int width, int height, int ticks) {
  Script script(Content::Typing, width, height, ticks + 2);
  ContentWindow window(display, width, height);
  X11FrameGrabber grabber(
      display,
      [] {
        return ScreenPoint{0, 0};
      },
      GrabOverlays{true, false});
  const std::string path = nullOutput(".gif");
  RecordingRun run([display](int w, int h) { return makeSharedFrameBitmap(display, w, h); });
  run.maxfps = 2000;
  run.prerollMs = 0;
  run.lastfn = path;
  const RunClock clock;
  run.start(width, height, clock.now());
  static volatile std::sig_atomic_t never = 0;
  PeriodicTick tick(30);
  Samples lateness;
  for (int i = 0; i < ticks && tick.wait(never); ++i) {
    lateness.add(static_cast<double>(tick.lastLatenessMicroseconds()) / 1000.0);
    run.captureTick(clock.now(), grabber);
    window.show(script.frame(i));
  }
  run.end(clock.now());
  std::filesystem::remove(path);
  std::printf(
      "tick lateness %dx%d (GIF typing tick + the content's XPutImage per tick): mean %.3f ms, median %.3f, "
      "p99 %.3f, worst %.3f, deadlines skipped %lld of %d\n",
      width, height, lateness.mean(), lateness.quantile(0.5), lateness.quantile(0.99), lateness.worst(),
      tick.lateness().skippedDeadlines, ticks);
}

}  // namespace
}  // namespace vistrel

int main(int argc, char** argv) {
  using namespace vistrel;
  const int ticks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  const std::string filter = argc > 2 ? argv[2] : "";
  auto wanted = [&filter](const std::string& name) { return name.find(filter) != std::string::npos; };
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_tick_bench: no X display (tick_bench.sh starts one)\n");
    return 1;
  }
  const int screenWidth = DisplayWidth(display, DefaultScreen(display));
  const int screenHeight = DisplayHeight(display, DefaultScreen(display));
  std::printf(
      "%d ticks per case; ms; grab = XShmGetImage into the frame, overlays = XQueryPointer + rings + cursor,\n"
      "output = elapsed-time box + GIF step or stream frame\n",
      ticks);
  std::printf("%-10s %-9s %-6s | %-22s | %-13s | %-13s | %-13s\n", "size", "content", "output",
              "grab median/mean/worst", "overlays m/w", "output m/w", "tick m/w");
  const struct { int width, height; } sizes[] = {{1920, 1080}, {640, 480}};
  for (const auto& size : sizes) {
    if (size.width > screenWidth || size.height > screenHeight) continue;
    for (Content content : {Content::Typing, Content::Terminal, Content::Scrolling}) {
      for (const char* extension : {".gif", ".vrl"}) {
        if (!wanted(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + nameOf(content) + " " +
                    (extension + 1))) {
          continue;
        }
        const TickParts parts = measureTicks(display, content, size.width, size.height, extension, ticks);
        std::printf("%4dx%-5d %-9s %-6s | %6.3f %6.3f %7.3f | %5.3f %6.3f | %5.2f %6.2f | %5.2f %6.2f\n", size.width,
                    size.height, nameOf(content), extension + 1, parts.grab.quantile(0.5), parts.grab.mean(),
                    parts.grab.worst(), parts.overlays.mean(), parts.overlays.worst(), parts.output.mean(),
                    parts.output.worst(), parts.tick.mean(), parts.tick.worst());
        std::fflush(stdout);
      }
    }
  }
  if (screenWidth >= 1920 && screenHeight >= 1080 && wanted("lateness")) measureLateness(display, 1920, 1080, ticks);
  XCloseDisplay(display);
  return 0;
}
