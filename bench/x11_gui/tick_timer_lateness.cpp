// How well a 30 ms tick keeps its period in the GLib main loop: g_timeout_add
// (millisecond resolution, re-armed from the moment each tick is dispatched)
// against the window's TickTimer (a timerfd on fixed points of the monotonic
// clock). Each runs the same number of ticks, optionally with work in every
// tick (as a capture tick has) and with busy threads loading the machine;
// printed are the mean and worst period, the worst lateness against the
// ideal schedule and the drift after the last tick.
//
// usage: tick_timer_lateness [TICKS [WORK_MS [LOAD_THREADS]]]
#include <glib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "gtk/tick_timer.h"

namespace {

constexpr int PeriodMs = 30;

double nowMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

void busyFor(double ms) {
  const double end = nowMs() + ms;
  while (nowMs() < end) {
  }
}

struct Run {
  int ticks = 0;
  double workMs = 0;
  std::vector<double> times;
  GMainLoop* loop = nullptr;

  void tick() {
    times.push_back(nowMs());
    if (static_cast<int>(times.size()) > ticks) {
      g_main_loop_quit(loop);
      return;
    }
    busyFor(workMs);
  }
};

void report(const char* name, const Run& run) {
  double worstPeriod = 0;
  double worstLate = 0;
  for (std::size_t index = 1; index < run.times.size(); ++index) {
    worstPeriod = std::max(worstPeriod, run.times[index] - run.times[index - 1]);
    worstLate = std::max(worstLate, run.times[index] - (run.times[0] + PeriodMs * static_cast<double>(index)));
  }
  const std::size_t last = run.times.size() - 1;
  const double meanPeriod = (run.times[last] - run.times[0]) / last;
  const double drift = run.times[last] - (run.times[0] + PeriodMs * static_cast<double>(last));
  std::printf(
      "%-14s mean period %6.3f ms  worst period %6.2f ms  worst lateness %8.2f ms  drift after %zu ticks %8.2f ms"
      "  (%.2f ticks/s)\n",
      name, meanPeriod, worstPeriod, worstLate, last, drift, 1000.0 / meanPeriod);
}

gboolean onTimeout(gpointer data) {
  static_cast<Run*>(data)->tick();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 1000;
  const double workMs = argc > 2 ? std::atof(argv[2]) : 0.0;
  const int loadThreads = argc > 3 ? std::atoi(argv[3]) : 0;
  std::printf("%d ticks of %d ms, %.1f ms of work in each, %d busy threads\n", ticks, PeriodMs, workMs, loadThreads);

  std::atomic<bool> stop{false};
  std::vector<std::thread> load;
  for (int index = 0; index < loadThreads; ++index) {
    load.emplace_back([&stop] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  {
    Run run{ticks, workMs, {}, loop};
    const guint source = g_timeout_add(PeriodMs, onTimeout, &run);
    g_main_loop_run(loop);
    g_source_remove(source);
    report("g_timeout_add", run);
  }
  {
    Run run{ticks, workMs, {}, loop};
    vistrel::TickTimer timer;
    if (!timer.start(PeriodMs, [&run] { run.tick(); })) {
      std::fprintf(stderr, "no timerfd\n");
      return 1;
    }
    g_main_loop_run(loop);
    timer.stop();
    report("timerfd", run);
  }
  g_main_loop_unref(loop);
  stop = true;
  for (std::thread& thread : load) thread.join();
  return 0;
}
