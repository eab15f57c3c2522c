// The per-pixel arithmetic of the blend operations, shared by every drawing
// operation (blits, fills, masks, glyphs, scaled blits, circles).
//
// How to use it:
//   - Turn the caller's alpha into a weight once per call with
//     weightFromAlpha (alpha 1.0 = FullWeight = 256, truncated toward zero).
//   - Pick the operation once per call, not per pixel: visitOperation
//     (operations 0-5, what fills, masks, glyphs and circles use) or
//     visitBlitMode (mode & OperationAndFlagMask: 0-5 and the same with
//     UseSourceAlpha, what blits use) call a generic lambda with a
//     std::integral_constant naming the operation, so the loop inside the
//     lambda is compiled once per operation:
//       visitOperation(mode & OperationMask, [&](auto operation) {
//         constexpr BlendMode Operation = decltype(operation)::value;
//         for (...) row[x] = blendWeighted<Operation>(row[x], colour, w);
//       });
//   - blendWeighted<Operation>(d, source, w): the plain rows (no
//     UseSourceAlpha). The source is a Pixel, or a SourceChannels of four
//     ints where a channel's source is not a byte (fills use the weight
//     itself, up to 256, as the alpha channel's source). HsvAdjust writes
//     the source's alpha channel, clamped to a byte, into the alpha byte.
//     Copy with a negative call weight does nothing: the caller skips the
//     whole operation (the formula alone would extrapolate); a per-pixel
//     weight of 0 leaves the pixel as it is.
//   - blendSourceAlpha<Operation>(d, s, ia): the UseSourceAlpha rows, with
//     the per-pixel weight e = (ia + ia * sa) / 256 and the sa = 0 skips.
//   - blendBlit<Mode>(d, s, ia): either of the two above, chosen by the
//     UseSourceAlpha bit in Mode; what visitBlitMode's lambdas call.
//   - transformWords / combineWords: vectorised loops for expressions that
//     treat each 32-bit word alike (the exact Copy shortcuts).
// Results are stored as the low 8 bits of each channel unless the
// operation clamps. Weights must lie within +-WeightLimit, which
// weightFromAlpha guarantees; inside that range no product overflows.
#pragma once

#include <cstring>
#include <type_traits>

#include "raster/hsv_adjust.h"
#include "raster/pixel.h"

namespace vistrel {

constexpr int FullWeight = 256;
// Weights of alphas beyond +-16 are held at +-16: the arithmetic stays in
// int, and such alphas mean nothing sensible anyway.
constexpr int WeightLimit = 16 * FullWeight;

// trunc(alpha * 256), held within +-WeightLimit; NaN gives 0.
inline int weightFromAlpha(double alpha) {
  const double scaled = alpha * FullWeight;
  if (!(scaled == scaled)) return 0;
  if (scaled >= WeightLimit) return WeightLimit;
  if (scaled <= -WeightLimit) return -WeightLimit;
  return static_cast<int>(scaled);
}

// A source pixel's channels as ints, so that a channel may take a value a
// byte cannot hold.
struct SourceChannels {
  int blue;
  int green;
  int red;
  int alpha;
};

constexpr SourceChannels channelsOf(Pixel p) { return {blueOf(p), greenOf(p), redOf(p), alphaOf(p)}; }

// One channel of the plain rows: source s, destination d, weight w. The
// result is clamped for Add, Dodge and SoftLight; Copy and Multiply leave
// the low 8 bits to the caller. C++ integer division truncates toward zero,
// which is what the formulas ask for.
template <BlendMode Operation>
int blendChannel(int s, int d, int w);

template <>
inline int blendChannel<Copy>(int s, int d, int w) {
  return s + (d - s) * (FullWeight - w) / FullWeight;
}

template <>
inline int blendChannel<Add>(int s, int d, int w) {
  return clampByte(d + s * w / FullWeight);
}

template <>
inline int blendChannel<Dodge>(int s, int d, int w) {
  const int k = FullWeight - s * w / FullWeight;
  return clampByte(k > 1 ? d * 256 / k : d * 256);
}

// Multiply and SoftLight multiply the weight by the source and that again by
// the destination; with a fill's alpha channel, whose source is the weight
// itself, that leaves int near the weight limit, so they work in 64 bits.
template <>
inline int blendChannel<Multiply>(int s, int d, int w) {
  // Arithmetic shift: rounds toward minus infinity.
  return static_cast<int>((static_cast<long long>(d) * (static_cast<long long>(s) * w - 256LL * w + 65536)) >> 16);
}

template <>
inline int blendChannel<SoftLight>(int s, int d, int w) {
  const long long strength = static_cast<long long>(w) * (s - 128) + 32768;
  return clampByte(static_cast<int>((d * (strength + d * (32768 - strength) / 256)) >> 15));
}

// The plain rows on a whole pixel.
template <BlendMode Operation>
inline Pixel blendWeighted(Pixel d, const SourceChannels& s, int w) {
  if constexpr (Operation == HsvAdjust) {
    return hsvAdjustColour(d, s.red, s.green, s.blue, w) | static_cast<Pixel>(clampByte(s.alpha)) << 24;
  } else {
    return makePixel(blendChannel<Operation>(s.red, redOf(d), w), blendChannel<Operation>(s.green, greenOf(d), w),
                     blendChannel<Operation>(s.blue, blueOf(d), w), blendChannel<Operation>(s.alpha, alphaOf(d), w));
  }
}

template <BlendMode Operation>
inline Pixel blendWeighted(Pixel d, Pixel s, int w) {
  return blendWeighted<Operation>(d, channelsOf(s), w);
}

// The per-pixel weight of the UseSourceAlpha rows: ia / 256 at sa = 0 up to
// ia at sa = 255.
inline int sourceAlphaWeight(int ia, int sourceAlpha) { return (ia + ia * sourceAlpha) / FullWeight; }

// The UseSourceAlpha rows: weight each pixel by the source's alpha byte.
template <BlendMode Operation>
inline Pixel blendSourceAlpha(Pixel d, Pixel s, int ia) {
  const int sa = alphaOf(s);
  if constexpr (Operation == Copy) {
    if (sa == 0) return d;
    if (ia == FullWeight) {
      const auto channel = [&](int sc, int dc) { return sc + (dc - sc) * (255 - sa) / 256; };
      const int alpha = sa + alphaOf(d);
      return makePixel(channel(redOf(s), redOf(d)), channel(greenOf(s), greenOf(d)), channel(blueOf(s), blueOf(d)),
                       alpha > 255 ? 255 : alpha);
    }
    const int e = sourceAlphaWeight(ia, sa);
    const int alpha = alphaOf(d) + e;
    return makePixel(blendChannel<Copy>(redOf(s), redOf(d), e), blendChannel<Copy>(greenOf(s), greenOf(d), e),
                     blendChannel<Copy>(blueOf(s), blueOf(d), e), alpha > 255 ? 255 : alpha);
  } else {
    if constexpr (Operation == Add || Operation == Multiply) {
      if (sa == 0) return d;
    }
    // Dodge's "f < 255" test is its "k > 1" test with k = 256 - f.
    return blendWeighted<Operation>(d, s, sourceAlphaWeight(ia, sa));
  }
}

// Mode is an operation 0-5, alone or with UseSourceAlpha.
template <BlendMode Mode>
inline Pixel blendBlit(Pixel d, Pixel s, int ia) {
  if constexpr ((Mode & UseSourceAlpha) != 0) {
    return blendSourceAlpha<Mode & OperationMask>(d, s, ia);
  } else {
    return blendWeighted<Mode>(d, s, ia);
  }
}

// Four pixels as one vector of the compiler's own, for the whole-word forms
// (the halving sum, the fill shortcuts) that apply one expression to every
// word alike: those loops then run at memory speed in every build, not only
// where the optimiser chooses to vectorise.
using PixelQuad = Pixel __attribute__((vector_size(16)));
constexpr int QuadPixels = 4;

// row[i] = operation(row[i]) for i < count. operation is a generic lambda,
// called with PixelQuad and with Pixel; write its constants as unsigned.
template <class Operation>
inline void transformWords(Pixel* row, int count, Operation&& operation) {
  int i = 0;
  for (; i + QuadPixels <= count; i += QuadPixels) {
    PixelQuad d;
    std::memcpy(&d, row + i, sizeof d);
    d = operation(d);
    std::memcpy(row + i, &d, sizeof d);
  }
  for (; i < count; ++i) row[i] = operation(row[i]);
}

// d[i] = operation(d[i], s[i]) for i < count, like transformWords.
template <class Operation>
inline void combineWords(Pixel* d, const Pixel* s, int count, Operation&& operation) {
  int i = 0;
  for (; i + QuadPixels <= count; i += QuadPixels) {
    PixelQuad destination, source;
    std::memcpy(&destination, d + i, sizeof destination);
    std::memcpy(&source, s + i, sizeof source);
    destination = operation(destination, source);
    std::memcpy(d + i, &destination, sizeof destination);
  }
  for (; i < count; ++i) d[i] = operation(d[i], s[i]);
}

template <BlendMode Value>
using OperationConstant = std::integral_constant<BlendMode, Value>;

// Calls visitor(OperationConstant<operation>{}) for operations 0-5 and
// answers true; answers false (and calls nothing) for any other value.
template <class Visitor>
bool visitOperation(BlendMode operation, Visitor&& visitor) {
  switch (operation) {
    case Copy:
      visitor(OperationConstant<Copy>{});
      return true;
    case Add:
      visitor(OperationConstant<Add>{});
      return true;
    case Dodge:
      visitor(OperationConstant<Dodge>{});
      return true;
    case Multiply:
      visitor(OperationConstant<Multiply>{});
      return true;
    case SoftLight:
      visitor(OperationConstant<SoftLight>{});
      return true;
    case HsvAdjust:
      visitor(OperationConstant<HsvAdjust>{});
      return true;
    default:
      return false;
  }
}

// Like visitOperation for a blit's mode & OperationAndFlagMask: operations
// 0-5 with or without UseSourceAlpha; the constant carries the flag.
template <class Visitor>
bool visitBlitMode(BlendMode modeAndFlag, Visitor&& visitor) {
  if ((modeAndFlag & UseSourceAlpha) == 0) return visitOperation(modeAndFlag, visitor);
  return visitOperation(modeAndFlag & OperationMask, [&](auto operation) {
    visitor(OperationConstant<decltype(operation)::value | UseSourceAlpha>{});
  });
}

}  // namespace vistrel
