// The monotonic clock on CLOCK_MONOTONIC.
#include "system/clock.h"

#include <time.h>

namespace vistrel {

namespace {

constexpr long long NsPerSecond = 1000000000LL;

}  // namespace

long long monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The seconds are widened before the multiplication, so the product is formed in 64 bits even
  // where time_t is narrower.
  return static_cast<long long>(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

std::uint32_t monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms =
      static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  // Keeps the low 32 bits, which makes the wrap: a count of 4294967296 ms reads as 0.
  return static_cast<std::uint32_t>(ms);
}

}  // namespace vistrel
