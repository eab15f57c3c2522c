// The command-line recorder's clock: the run's millisecond time, and a
// steady 30 ms tick on absolute deadlines, so that the period holds however
// long each tick's work takes (a relative sleep after the work would add the
// work's time to every period).
#pragma once

#include <csignal>
#include <cstdint>
#include <ctime>

#include "system/clock.h"

namespace vistrel {

// Milliseconds of CLOCK_MONOTONIC since the clock was made, plus one: the
// run's times start near 1 (never 0, which the run reads as "no deadline")
// and wrap only after 49 days of recording.
class RunClock {
 public:
  RunClock();
  std::uint32_t now() const;

 private:
  std::timespec origin{};
};

// How late the ticks fired, in microseconds after their deadlines.
struct TickLateness {
  long long ticks = 0;
  long long totalMicroseconds = 0;
  long long worstMicroseconds = 0;
  // Deadlines passed over because the work of a tick outlasted them; the
  // tick after such work fires at once, and the next deadline is the first
  // one still ahead, so that late ticks never come in a burst.
  long long skippedDeadlines = 0;
  double meanMicroseconds() const { return ticks == 0 ? 0.0 : static_cast<double>(totalMicroseconds) / ticks; }
};

class PeriodicTick {
 public:
  // The first deadline is one period from now.
  explicit PeriodicTick(int periodMs);

  // Sleeps until the next deadline (clock_nanosleep on the absolute time).
  // Answers false at once when stop is set, also when a signal handler sets
  // it during the sleep. The lateness of every tick that fires is counted;
  // lastLatenessMicroseconds is that of the tick just fired.
  bool wait(const volatile std::sig_atomic_t& stop);
  const TickLateness& lateness() const { return counts; }
  long long lastLatenessMicroseconds() const { return last; }

 private:
  long long periodNs;
  long long deadlineNs;
  TickLateness counts;
  long long last = 0;
};

}  // namespace vistrel
