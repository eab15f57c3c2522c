// Straightforward reference forms of the blend formulas, written with
// floating-point division and explicit truncation or flooring, so that the
// tests check the integer arithmetic against something independent of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/pixel.h"

namespace vistrel::testing {

// Rounds toward zero as C++ integer division does: -257 / 256 gives -1.
inline long long truncatedQuotient(long long numerator, long long denominator) {
  return static_cast<long long>(std::trunc(static_cast<double>(numerator) / static_cast<double>(denominator)));
}

// Rounds down as an arithmetic right shift does: -1 / 65536 gives -1, where truncation would give
// 0. The two helpers are not interchangeable for negative numerators.
inline long long flooredQuotient(long long numerator, long long denominator) {
  return static_cast<long long>(std::floor(static_cast<double>(numerator) / static_cast<double>(denominator)));
}

inline int clampToByte(long long value) { return value < 0 ? 0 : value > 255 ? 255 : static_cast<int>(value); }
// Wraps instead of clamping, so 256 becomes 0 and -765 becomes 3.
inline int lowByte(long long value) { return static_cast<int>(value & 0xFF); }

// One channel of the plain (weighted) rows; the result is a byte.
inline int referenceChannel(BlendMode operation, long long s, long long d, long long w) {
  switch (operation) {
    case Copy:
      // At w = 256 the difference drops out and s remains; at w = 0 all of it is added and d
      // remains. Weights outside that range extrapolate and may wrap.
      return lowByte(s + truncatedQuotient((d - s) * (256 - w), 256));
    case Add:
      return clampToByte(d + truncatedQuotient(s * w, 256));
    case Dodge: {
      const long long k = 256 - truncatedQuotient(s * w, 256);
      // k is 1 for s = 255 at full weight and falls to 0 or below for larger weights, so the
      // division is made only above 1. Otherwise d * 256 clamps to 255 for any d but 0.
      return clampToByte(k > 1 ? truncatedQuotient(d * 256, k) : d * 256);
    }
    case Multiply:
      // For s = 128, d = 200 and w = 128 the factor is 65536 - 128 * 128 = 49152, and 200 * 49152
      // / 65536 = 150.
      return lowByte(flooredQuotient(d * (65536 - w * (256 - s)), 65536));
    case SoftLight: {
      // s = 128 or w = 0 gives 32768, which cancels the inner term and leaves d. For s = 255, d =
      // 100, w = 256 it is 65280: the inner quotient is -12700, and 100 * 52580 / 32768 floors to
      // 160. The inner division truncates while the outer one floors.
      const long long strength = w * (s - 128) + 32768;
      return clampToByte(flooredQuotient(d * (strength + truncatedQuotient(d * (32768 - strength), 256)), 32768));
    }
    default:
      return static_cast<int>(d);
  }
}

// Signed and wide, so that d - s can go negative and a fill's alpha of 256 fits; Pixel arithmetic
// would wrap.
struct Channels {
  long long blue, green, red, alpha;
};

inline Channels channelsOfPixel(Pixel p) {
  return {static_cast<long long>(p & 0xFF), static_cast<long long>((p >> 8) & 0xFF),
          static_cast<long long>((p >> 16) & 0xFF), static_cast<long long>(p >> 24)};
}

// Blue is the lowest byte and alpha the highest, the same order in which channelsOfPixel takes a
// pixel apart.
inline Pixel pixelOfBytes(int blue, int green, int red, int alpha) {
  return static_cast<Pixel>(blue & 0xFF) | static_cast<Pixel>(green & 0xFF) << 8 |
         static_cast<Pixel>(red & 0xFF) << 16 | static_cast<Pixel>(alpha & 0xFF) << 24;
}

// Operations 0-4 on all four channels.
inline Pixel referenceWeighted(BlendMode operation, Channels s, Pixel destination, long long w) {
  const Channels d = channelsOfPixel(destination);
  return pixelOfBytes(referenceChannel(operation, s.blue, d.blue, w), referenceChannel(operation, s.green, d.green, w),
                      referenceChannel(operation, s.red, d.red, w), referenceChannel(operation, s.alpha, d.alpha, w));
}

// The UseSourceAlpha rows of operations 0-4.
inline Pixel referenceSourceAlpha(BlendMode operation, Pixel source, Pixel destination, long long ia) {
  const Channels s = channelsOfPixel(source);
  const Channels d = channelsOfPixel(destination);
  // The two alphas joined into one weight: 256 with alpha 255 stays at 256, but with alpha 0 it
  // gives 1, not 0. That is why transparent sources need a return of their own where they must
  // change nothing.
  const long long e = truncatedQuotient(ia + ia * s.alpha, 256);
  switch (operation) {
    case Copy: {
      if (s.alpha == 0) return destination;
      // At full weight e is s.alpha + 1, so 255 - s.alpha is the same colour weight as 256 - e
      // below. The alpha differs: 64 over 128 gives 192 here, where adding e would give 193.
      if (ia == 256) {
        if (s.alpha == 255) return source;
        const auto colour = [&](long long sc, long long dc) {
          return lowByte(sc + truncatedQuotient((dc - sc) * (255 - s.alpha), 256));
        };
        return pixelOfBytes(colour(s.blue, d.blue), colour(s.green, d.green), colour(s.red, d.red),
                            static_cast<int>(std::min<long long>(s.alpha + d.alpha, 255)));
      }
      const auto colour = [&](long long sc, long long dc) {
        return lowByte(sc + truncatedQuotient((dc - sc) * (256 - e), 256));
      };
      return pixelOfBytes(colour(s.blue, d.blue), colour(s.green, d.green), colour(s.red, d.red),
                          lowByte(std::min<long long>(d.alpha + e, 255)));
    }
    case Add:
    case Multiply:
      // Returns before the formula, as e may be 1 for a transparent source.
      if (s.alpha == 0) return destination;
      return referenceWeighted(operation, s, destination, e);
    case Dodge: {
      const auto channel = [&](long long sc, long long dc) {
        const long long f = truncatedQuotient(sc * e, 256);
        // f < 255 is the same bound as k > 1 in referenceChannel: f = 254 still divides by 2, and
        // from 255 on the channel saturates unless it is 0.
        return clampToByte(f < 255 ? truncatedQuotient(dc * 256, 256 - f) : dc * 256);
      };
      return pixelOfBytes(channel(s.blue, d.blue), channel(s.green, d.green), channel(s.red, d.red),
                          channel(s.alpha, d.alpha));
    }
    case SoftLight:
      // A transparent source is not skipped: black with alpha 0 at ia = 256 has e = 1 and takes a
      // channel of 255 to 254.
      return referenceWeighted(operation, s, destination, e);
    default:
      return destination;
  }
}

}  // namespace vistrel::testing
