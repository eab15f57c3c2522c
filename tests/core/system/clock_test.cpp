// The monotonic clock: its two readings agree and move forward with time.
#include "system/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vistrel {
namespace {

TEST(MonotonicClock, MillisecondsAndNanosecondsAdvanceTogether) {
  const std::uint32_t startMs = monotonicMilliseconds();
  const long long startNs = monotonicNanoseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Differences, so that a wrap of the 32-bit count between the readings
  // still measures right.
  const std::uint32_t passedMs = monotonicMilliseconds() - startMs;
  const long long passedNs = monotonicNanoseconds() - startNs;
  EXPECT_GE(passedMs, 40u);
  EXPECT_GE(passedNs, 45000000LL);
  // A loaded machine may sleep long, but both clocks saw the same sleep.
  EXPECT_LE(passedMs, static_cast<std::uint32_t>(passedNs / 1000000) + 20);
  EXPECT_GE(passedMs + 20, static_cast<std::uint32_t>(passedNs / 1000000));
}

}  // namespace
}  // namespace vistrel
