// The monotonic clock on Windows: timeGetTime for milliseconds (the
// multimedia timer's count, which every Windows system has), the
// performance counter for nanoseconds.
#include "system/clock.h"

#include <windows.h>

#include <mmsystem.h>

namespace vistrel {

namespace {

constexpr long long NsPerSecond = 1000000000LL;

}  // namespace

std::uint32_t monotonicMilliseconds() { return timeGetTime(); }

long long monotonicNanoseconds() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER count{};
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 || !QueryPerformanceCounter(&count)) {
    return static_cast<long long>(timeGetTime()) * 1000000LL;
  }
  // Whole seconds and the rest apart, so that the product cannot overflow
  // however long the system has been up.
  const long long seconds = count.QuadPart / frequency.QuadPart;
  const long long rest = count.QuadPart % frequency.QuadPart;
  return seconds * NsPerSecond + rest * NsPerSecond / frequency.QuadPart;
}

}  // namespace vistrel
