// The ring masks of the six smallest circle radii. The antialiased masks hold
// the coverage of a one-pixel-wide circle line centred in the square; the
// whole-pixel masks hold a thin ring of fully covered pixels.
#include "raster/circle_stamps.h"

namespace vistrel {
namespace {

// clang-format off
// Radius 1.5, 4 x 4, antialiased.
const std::uint8_t radius15Antialiased[] = {
    81, 233, 233, 81,
    233, 54, 54, 233,
    233, 54, 54, 233,
    81, 233, 233, 81,
};

// Radius 1.5, 4 x 4, whole pixels.
const std::uint8_t radius15WholePixel[] = {
    0, 255, 255, 0,
    255, 0, 0, 255,
    255, 0, 0, 255,
    0, 255, 255, 0,
};

// Radius 2.0, 5 x 5, antialiased.
const std::uint8_t radius20Antialiased[] = {
    15, 191, 255, 191, 15,
    191, 209, 79, 209, 191,
    255, 79, 0, 79, 255,
    191, 209, 79, 209, 191,
    15, 191, 255, 191, 15,
};

// Radius 2.0, 5 x 5, whole pixels.
const std::uint8_t radius20WholePixel[] = {
    0, 0, 255, 0, 0,
    0, 255, 0, 255, 0,
    255, 0, 0, 0, 255,
    0, 255, 0, 255, 0,
    0, 0, 255, 0, 0,
};

// Radius 2.5, 6 x 6, antialiased.
const std::uint8_t radius25Antialiased[] = {
    7, 147, 241, 241, 147, 7,
    147, 174, 22, 22, 174, 147,
    241, 22, 0, 0, 22, 241,
    241, 22, 0, 0, 22, 241,
    147, 174, 22, 22, 174, 147,
    7, 147, 241, 241, 147, 7,
};

// Radius 2.5, 6 x 6, whole pixels.
const std::uint8_t radius25WholePixel[] = {
    0, 0, 255, 255, 0, 0,
    0, 255, 0, 0, 255, 0,
    255, 0, 0, 0, 0, 255,
    255, 0, 0, 0, 0, 255,
    0, 255, 0, 0, 255, 0,
    0, 0, 255, 255, 0, 0,
};

// Radius 3.0, 7 x 7, antialiased.
const std::uint8_t radius30Antialiased[] = {
    0, 90, 214, 253, 214, 90, 0,
    90, 220, 59, 4, 59, 220, 90,
    214, 59, 0, 0, 0, 59, 214,
    253, 4, 0, 0, 0, 4, 253,
    214, 59, 0, 0, 0, 59, 214,
    90, 220, 59, 4, 59, 220, 90,
    0, 90, 214, 253, 214, 90, 0,
};

// Radius 3.0, 7 x 7, whole pixels.
const std::uint8_t radius30WholePixel[] = {
    0, 0, 255, 255, 255, 0, 0,
    0, 255, 0, 0, 0, 255, 0,
    255, 0, 0, 0, 0, 0, 255,
    255, 0, 0, 0, 0, 0, 255,
    255, 0, 0, 0, 0, 0, 255,
    0, 255, 0, 0, 0, 255, 0,
    0, 0, 255, 255, 255, 0, 0,
};

// Radius 3.5, 8 x 8, antialiased.
const std::uint8_t radius35Antialiased[] = {
    0, 41, 177, 245, 245, 177, 41, 0,
    41, 232, 108, 14, 14, 108, 232, 41,
    177, 108, 0, 0, 0, 0, 108, 177,
    245, 14, 0, 0, 0, 0, 14, 245,
    245, 14, 0, 0, 0, 0, 14, 245,
    177, 108, 0, 0, 0, 0, 108, 177,
    41, 232, 108, 14, 14, 108, 232, 41,
    0, 41, 177, 245, 245, 177, 41, 0,
};

// Radius 3.5, 8 x 8, whole pixels.
const std::uint8_t radius35WholePixel[] = {
    0, 0, 255, 255, 255, 255, 0, 0,
    0, 255, 0, 0, 0, 0, 255, 0,
    255, 0, 0, 0, 0, 0, 0, 255,
    255, 0, 0, 0, 0, 0, 0, 255,
    255, 0, 0, 0, 0, 0, 0, 255,
    255, 0, 0, 0, 0, 0, 0, 255,
    0, 255, 0, 0, 0, 0, 255, 0,
    0, 0, 255, 255, 255, 255, 0, 0,
};

// Radius 4.0, 9 x 9, antialiased.
const std::uint8_t radius40Antialiased[] = {
    0, 31, 176, 255, 255, 255, 176, 31, 0,
    31, 240, 209, 79, 64, 79, 209, 240, 31,
    176, 209, 15, 0, 0, 0, 15, 209, 176,
    255, 79, 0, 0, 0, 0, 0, 79, 255,
    255, 48, 0, 0, 0, 0, 0, 48, 255,
    255, 79, 0, 0, 0, 0, 0, 79, 255,
    176, 209, 15, 0, 0, 0, 15, 209, 176,
    31, 240, 209, 79, 64, 79, 209, 240, 31,
    0, 31, 176, 255, 255, 255, 176, 31, 0,
};

// Radius 4.0, 9 x 9, whole pixels.
const std::uint8_t radius40WholePixel[] = {
    0, 0, 0, 255, 255, 255, 0, 0, 0,
    0, 255, 255, 0, 0, 0, 255, 255, 0,
    0, 255, 0, 0, 0, 0, 0, 255, 0,
    255, 0, 0, 0, 0, 0, 0, 0, 255,
    255, 0, 0, 0, 0, 0, 0, 0, 255,
    255, 0, 0, 0, 0, 0, 0, 0, 255,
    0, 255, 0, 0, 0, 0, 0, 255, 0,
    0, 255, 255, 0, 0, 0, 255, 255, 0,
    0, 0, 0, 255, 255, 255, 0, 0, 0,
};
// clang-format on

const CircleStamp stamps[] = {
    {1.5f, 4, radius15Antialiased, radius15WholePixel}, {2.0f, 5, radius20Antialiased, radius20WholePixel},
    {2.5f, 6, radius25Antialiased, radius25WholePixel}, {3.0f, 7, radius30Antialiased, radius30WholePixel},
    {3.5f, 8, radius35Antialiased, radius35WholePixel}, {4.0f, 9, radius40Antialiased, radius40WholePixel},
};

}  // namespace

const CircleStamp* findCircleStamp(float radius) {
  for (const CircleStamp& stamp : stamps) {
    if (stamp.radius == radius) return &stamp;
  }
  return nullptr;
}

}  // namespace vistrel
