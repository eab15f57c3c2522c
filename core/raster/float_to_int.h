// Truncating float to integer conversions that saturate instead of
// overflowing, for coordinates computed in floating point (circle stamps,
// scaled-blit positions) where a far-off value must not become undefined
// behaviour.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vistrel {

// Truncates toward zero, held within about +-9.0e18; NaN gives 0.
inline std::int64_t truncateToInt64(double value) {
  constexpr double limit = 9.0e18;
  if (!(value == value)) return 0;
  if (value >= limit) return static_cast<std::int64_t>(limit);
  if (value <= -limit) return -static_cast<std::int64_t>(limit);
  return static_cast<std::int64_t>(value);
}

// Truncates toward zero, held within the int range; NaN gives 0.
inline int truncateToInt(double value) {
  return static_cast<int>(std::clamp<std::int64_t>(truncateToInt64(value), INT32_MIN, INT32_MAX));
}

}  // namespace vistrel
