// vistrel_portal_bench SECONDS FPS AREA: records nothing, but takes the
// area through the desktop portal's screen cast as vistrel record does
// (the same backend, its grabber asked for a frame at each of FPS ticks a
// second) and prints the pictures the compositor delivered a second, the
// grabs that took a new one, and the time from the compositor's frame
// (the buffer's presentation time) to the grab that hands it to the file.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "raster/memory_bitmap.h"
#include "recording/command_line_values.h"
#include "wayland/portal/pipewire_grabber.h"
#include "wayland/portal/portal_capture_backend.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vistrel_portal_bench SECONDS FPS WIDTHxHEIGHT+X+Y\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const int fps = std::atoi(argv[2]);
  vistrel::ScreenRect area;
  if (seconds <= 0 || fps <= 0 || !vistrel::parseAreaText(argv[3], 16384, &area)) {
    std::fprintf(stderr, "vistrel_portal_bench: bad arguments\n");
    return 2;
  }
  std::string problem;
  std::unique_ptr<vistrel::CaptureBackend> backend = vistrel::openPortalCaptureBackend("", &problem);
  if (!backend) {
    std::fprintf(stderr, "vistrel_portal_bench: %s\n", problem.c_str());
    return 1;
  }
  problem = backend->startGrabbing(area, vistrel::CaptureOverlays{true, false});
  if (!problem.empty()) {
    std::fprintf(stderr, "vistrel_portal_bench: %s\n", problem.c_str());
    return 1;
  }
  auto& grabber = static_cast<vistrel::PipewireGrabber&>(backend->grabber());
  vistrel::MemoryBitmap frame(area.width, area.height, 4);
  const vistrel::StreamTimings before = grabber.timings();
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long long intervalNs = 1000000000LL / fps;
  const long long ticks = static_cast<long long>(seconds * fps);
  for (long long tick = 0; tick < ticks; ++tick) {
    next.tv_nsec += intervalNs;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    problem = backend->serviceEvents();
    if (!problem.empty()) {
      std::fprintf(stderr, "vistrel_portal_bench: %s\n", problem.c_str());
      return 1;
    }
    grabber.grabFrame(frame);
  }
  const vistrel::StreamTimings after = grabber.timings();
  std::printf("fps %d: delivered %.1f pictures/s, new picture at %.1f grabs/s, latency mean %.1f ms, max %.1f ms\n",
              fps, static_cast<double>(after.buffers - before.buffers) / seconds,
              static_cast<double>(after.freshGrabs - before.freshGrabs) / seconds, after.meanLatencyMs,
              after.maxLatencyMs);
  return 0;
}
