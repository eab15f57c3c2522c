// The fixed coverage masks that drawCircle uses for its six smallest radii.
#pragma once

#include <cstdint>

namespace vistrel {

// A square ring mask of size x size bytes (size = 2 * radius + 1), 0 = no
// coverage, 255 = full, in an antialiased and a whole-pixel version.
struct CircleStamp {
  float radius;
  int size;
  const std::uint8_t* antialiased;
  const std::uint8_t* wholePixels;
};

// The stamp for a radius of exactly 1.5, 2.0, 2.5, 3.0, 3.5 or 4.0, else null.
const CircleStamp* findCircleStamp(float radius);

}  // namespace vistrel
