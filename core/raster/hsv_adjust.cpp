// The HsvAdjust conversion: RGB to a 384-step hue circle with saturation and
// value, the weighted shift, and back, all in integers with a reciprocal
// table so that no pixel needs a real division by a varying number.
#include "raster/hsv_adjust.h"

#include <array>
#include <cstdint>

namespace vistrel {

namespace {

constexpr int HueSteps = 384;
constexpr int SectorSteps = 64;

// reciprocals[i] = 65536 / i - 1 (16 bits), reciprocals[0] = 0.
constexpr std::array<std::uint16_t, 256> makeReciprocals() {
  std::array<std::uint16_t, 256> table{};
  for (int i = 1; i < 256; ++i) table[i] = static_cast<std::uint16_t>(65536 / i - 1);
  return table;
}
constexpr std::array<std::uint16_t, 256> reciprocals = makeReciprocals();

struct Hsv {
  int hue;
  int saturation;
  int value;
};

Hsv toHsv(int r, int g, int b) {
  int value, delta, diff, base;
  if (g > r && g > b) {
    value = g;
    delta = g - (b < r ? b : r);
    diff = b - r;
    base = 128;
  } else if (r > b) {  // here r >= g
    value = r;
    diff = g - b;
    if (g >= b) {
      delta = r - b;
      base = 0;
    } else {
      delta = r - g;
      base = 383;
    }
  } else {
    value = b;
    delta = b - (g < r ? g : r);
    diff = r - g;
    base = 256;
  }
  const int hue = base + diff * (reciprocals[delta] + 1) / 1024;
  const int saturation = reciprocals[value] * delta / 256;
  return {hue, saturation, value};
}

}  // namespace

Pixel hsvAdjustColour(Pixel d, int sourceRed, int sourceGreen, int sourceBlue, int w) {
  Hsv hsv = toHsv(redOf(d), greenOf(d), blueOf(d));

  // A weight above full strength can push the hue more than once around the
  // circle, so it is reduced properly rather than by a single step.
  int hue = hsv.hue + w * (sourceRed + sourceRed / 2 - 192) / 256;
  hue %= HueSteps;
  if (hue < 0) hue += HueSteps;
  const int saturation = clampByte(hsv.saturation + w * (sourceGreen - 128) / 128);
  const int value = clampByte(hsv.value + w * (sourceBlue - 128) / 128);

  const int minimum = value * (256 - saturation) / 256;
  const auto ramp = [&](int offset) { return value + value * saturation * offset / 16384; };
  int red, green, blue;
  switch (hue / SectorSteps) {
    case 0:
      red = value, green = ramp(hue - 64), blue = minimum;
      break;
    case 1:
      red = ramp(64 - hue), green = value, blue = minimum;
      break;
    case 2:
      red = minimum, green = value, blue = ramp(hue - 192);
      break;
    case 3:
      red = minimum, green = ramp(192 - hue), blue = value;
      break;
    case 4:
      red = ramp(hue - 320), green = minimum, blue = value;
      break;
    default:
      red = value, green = minimum, blue = ramp(320 - hue);
      break;
  }
  return makePixel(red, green, blue, 0);
}

}  // namespace vistrel
