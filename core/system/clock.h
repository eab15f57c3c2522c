// The system's monotonic clock, which every recording's times come from: the
// front ends' windows and the command-line recorder read it alike. It never
// goes back when the wall clock is set. Any thread.
#pragma once

#include <cstdint>

namespace vistrel {

// Milliseconds of the monotonic clock from an origin of the system's, wrapping
// at 2^32 (every 49.7 days) as the recording run expects.
std::uint32_t monotonicMilliseconds();

// Nanoseconds of the same clock, for deadlines that must not drift.
long long monotonicNanoseconds();

}  // namespace vistrel
