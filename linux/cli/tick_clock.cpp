// RunClock and PeriodicTick on CLOCK_MONOTONIC.
#include "linux/cli/tick_clock.h"

#include <cerrno>

namespace vistrel {

namespace {

// Measures elapsed time and paces ticks on the monotonic clock. Each wait sleeps to a stored
// deadline, records how late it woke, then moves the deadline on by whole periods, so lateness
// does not accumulate.
constexpr long long NsPerSecond = 1000000000LL;

std::timespec toTimespec(long long nanoseconds) {
  std::timespec time{};
  time.tv_sec = static_cast<std::time_t>(nanoseconds / NsPerSecond);
  time.tv_nsec = static_cast<long>(nanoseconds % NsPerSecond);
  return time;
}

}  // namespace

RunClock::RunClock() { clock_gettime(CLOCK_MONOTONIC, &origin); }

std::uint32_t RunClock::now() const {
  std::timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  // The nanosecond part may be negative: from 1.9 s to 3.1 s gives 2000 - 800 = 1200, and now()
  // answers 1201.
  const long long ms = (static_cast<long long>(time.tv_sec) - origin.tv_sec) * 1000 +
                       (static_cast<long long>(time.tv_nsec) - origin.tv_nsec) / 1000000;
  return static_cast<std::uint32_t>(ms + 1);
}

PeriodicTick::PeriodicTick(int periodMs)
    : periodNs(static_cast<long long>(periodMs) * 1000000), deadlineNs(monotonicNanoseconds() + periodNs) {}

bool PeriodicTick::wait(const volatile std::sig_atomic_t& stop) {
  const std::timespec deadline = toTimespec(deadlineNs);
  // A signal that leaves stop at 0 sends the loop back to sleep until the same absolute deadline.
  while (stop == 0) {
    const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    if (result == 0) break;
    if (result != EINTR) break;
  }
  if (stop != 0) return false;
  const long long firedNs = monotonicNanoseconds();
  last = (firedNs - deadlineNs) / 1000;
  ++counts.ticks;
  counts.totalMicroseconds += last;
  if (last > counts.worstMicroseconds) counts.worstMicroseconds = last;
  deadlineNs += periodNs;
  if (deadlineNs <= firedNs) {
    // With a 30 ms period, a deadline at 30 fired at 100 moves to 60; passed is 40 / 30 + 1 = 2,
    // and the next deadline is 120.
    const long long passed = (firedNs - deadlineNs) / periodNs + 1;
    counts.skippedDeadlines += passed;
    deadlineNs += passed * periodNs;
  }
  return true;
}

}  // namespace vistrel
