// The per-pixel blend arithmetic against straightforward reference formulas,
// and the HSV adjustment's behaviour on known colours.
#include "raster/blend_arithmetic.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/raster/blend_reference.h"

namespace vistrel {
namespace {

using testing::Channels;
using testing::channelsOfPixel;

// The ends of the byte range and the values around its middle, where clamping, truncation and the
// change of sign at 128 show.
const int channelValues[] = {0, 1, 2, 3, 64, 127, 128, 129, 200, 254, 255};
// Negative weights and weights above 256 belong to alphas outside 0..1,
// which the formulas define (Add subtracts, Copy extrapolates).
const int weights[] = {-300, -256, -1, 1, 2, 77, 128, 130, 255, 256, 257, 300, 512, 1000, WeightLimit, -WeightLimit};

// Truncation and flooring part below zero: -0.999 * 256 = -255.744 must give -255, not -256.
// Converting a NaN or a double beyond the int range is undefined in C++, so those inputs have to
// be dealt with before the conversion.
TEST(BlendArithmetic, WeightFromAlphaTruncatesTowardZero) {
  struct Case {
    double alpha;
    int weight;
  } cases[] = {
      {1.0, 256},
      {0.999, 255},
      {0.5, 128},
      {0.51, 130},
      {0.0, 0},
      {-1.0 / 512, 0},
      {-0.5, -128},
      {-0.999, -255},
      {2.0, 512},
      {16.0, WeightLimit},
      {1e30, WeightLimit},
      {-1e30, -WeightLimit},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(weightFromAlpha(c.alpha), c.weight) << c.alpha;
}

// The operation is a template argument of blendChannel, so each one needs its own instantiation of
// this check.
template <BlendMode Operation>
void expectChannelMatchesReference() {
  for (int s : channelValues)
    for (int d : channelValues)
      for (int w : weights) {
        // blendChannel may return more than a byte, since Copy isn't clamped; only the low 8 bits
        // reach the pixel, so only they are compared.
        EXPECT_EQ(blendChannel<Operation>(s, d, w) & 0xFF, testing::referenceChannel(Operation, s, d, w))
            << "operation " << Operation << " s " << s << " d " << d << " w " << w;
      }
}

TEST(BlendArithmetic, ChannelFormulasMatchReference) {
  expectChannelMatchesReference<Copy>();
  expectChannelMatchesReference<Add>();
  expectChannelMatchesReference<Dodge>();
  expectChannelMatchesReference<Multiply>();
  expectChannelMatchesReference<SoftLight>();
}

TEST(BlendArithmetic, KnownChannelResults) {
  struct Case {
    BlendMode operation;
    int s, d, w, result;
    const char* what;
  } cases[] = {
      {Copy, 200, 100, 256, 200, "full weight takes the source"},
      {Copy, 3, 1, 128, 2, "half weight: 3 + trunc(-2 * 128 / 256)"},
      {Copy, 0, 255, 130, 125, "0 + trunc(255 * 126 / 256)"},
      {Copy, 100, 200, 512, 0, "over full strength extrapolates: 100 - 100 = 0"},
      {Copy, 100, 50, 512, 150, "over full strength extrapolates the other way"},
      {Copy, 0, 255, 1024, 3, "low 8 bits of 0 + 255 * -768 / 256 = -765"},
      {Add, 200, 100, 256, 255, "clamps above"},
      {Add, 200, 100, -256, 0, "negative weight subtracts and clamps below"},
      {Add, 100, 100, -128, 50, "negative weight subtracts"},
      {Dodge, 255, 10, 256, 255, "k = 1 multiplies by 256 and clamps"},
      {Dodge, 128, 100, 256, 200, "k = 128"},
      {Dodge, 0, 0, 256, 0, "black stays black"},
      {Multiply, 0, 255, 256, 0, "multiplying by black"},
      {Multiply, 255, 255, 256, 254, "255 * 65280 >> 16"},
      {Multiply, 128, 200, 128, 150, "half weight halfway"},
      {SoftLight, 128, 77, 256, 77, "mid grey leaves the channel"},
      {SoftLight, 255, 255, 256, 255, "clamped at the top"},
  };
  for (const Case& c : cases) {
    int result = 0;
    // Turns the table's run-time operation into the template argument that blendChannel needs. The
    // default branch is SoftLight, so a row with another operation needs a case of its own.
    switch (c.operation) {
      case Copy:
        result = blendChannel<Copy>(c.s, c.d, c.w);
        break;
      case Add:
        result = blendChannel<Add>(c.s, c.d, c.w);
        break;
      case Dodge:
        result = blendChannel<Dodge>(c.s, c.d, c.w);
        break;
      case Multiply:
        result = blendChannel<Multiply>(c.s, c.d, c.w);
        break;
      default:
        result = blendChannel<SoftLight>(c.s, c.d, c.w);
        break;
    }
    // Masked because Copy can leave the byte range: -765 & 0xFF is 3.
    EXPECT_EQ(result & 0xFF, c.result & 0xFF) << c.what;
  }
}

// 6 * 3 * 3 = 54 pixels. Blue is picked by alpha and red instead of a fourth loop: alpha 64 with
// red 77 gives 141 % 6 = 3, so blue is 128.
std::vector<Pixel> samplePixels() {
  std::vector<Pixel> pixels;
  const int bytes[] = {0, 1, 64, 128, 200, 255};
  for (int a : bytes)
    for (int r : {0, 77, 255})
      for (int g : {0, 128, 201}) pixels.push_back(makePixel(r, g, bytes[(a + r) % 6], a));
  return pixels;
}

template <BlendMode Operation>
void expectPixelsMatchReference(const std::vector<Pixel>& pixels) {
  // Every ordered pair of samples at each weight: 54 * 54 * 16 = 46656 combinations for an
  // operation. A failed ASSERT leaves only this function, so the operations after it are still
  // checked.
  for (Pixel s : pixels)
    for (Pixel d : pixels)
      for (int w : weights) {
        ASSERT_EQ(blendWeighted<Operation>(d, s, w), testing::referenceWeighted(Operation, channelsOfPixel(s), d, w))
            << std::hex << "operation " << Operation << " s " << s << " d " << d << std::dec << " w " << w;
        // Without the source alpha flag a blit must be exactly the weighted form.
        ASSERT_EQ(blendBlit<Operation>(d, s, w), blendWeighted<Operation>(d, s, w));
        // The source alpha forms are compared only for weights within 0..256.
        if (w < 0 || w > 256) continue;
        ASSERT_EQ(blendSourceAlpha<Operation>(d, s, w), testing::referenceSourceAlpha(Operation, s, d, w))
            << std::hex << "operation " << Operation << " with source alpha, s " << s << " d " << d << std::dec
            << " ia " << w;
        ASSERT_EQ(blendBlit<Operation | UseSourceAlpha>(d, s, w), blendSourceAlpha<Operation>(d, s, w));
      }
}

TEST(BlendArithmetic, PixelRowsMatchReference) {
  const std::vector<Pixel> pixels = samplePixels();
  expectPixelsMatchReference<Copy>(pixels);
  expectPixelsMatchReference<Add>(pixels);
  expectPixelsMatchReference<Dodge>(pixels);
  expectPixelsMatchReference<Multiply>(pixels);
  expectPixelsMatchReference<SoftLight>(pixels);
}

TEST(BlendArithmetic, SourceAlphaRules) {
  const Pixel d = 0x80406080;
  struct Case {
    Pixel s;
    int ia;
    Pixel result;
    const char* what;
  } cases[] = {
      {0x00FFFFFF, 256, d, "sa = 0 leaves the pixel"},
      {0xFF102030, 256, 0xFF102030, "sa = 255 at full weight copies the source"},
      // Colour s + trunc((d - s) * (255 - 128) / 256); alpha min(128 + 128, 255).
      {0x80000000, 256, 0xFF1F2F3F, "full weight with partial source alpha"},
      // e = (128 + 128 * 255) / 256 = 128: colour s + trunc((d - s) * 128 / 256); alpha min(128 + 128, 255).
      {0xFF000000, 128, 0xFF203040, "weight e from ia and sa"},
      // e = (128 + 128 * 64) / 256 = 32: alpha 128 + 32.
      {0x40FFFFFF, 128, 0xA0587490, "weight e for a faint source"},
  };
  for (const Case& c : cases) EXPECT_EQ(blendSourceAlpha<Copy>(d, c.s, c.ia), c.result) << c.what;
  // Add and Multiply skip sa = 0 (where e would still be 1 at full weight);
  // Dodge and SoftLight do not.
  EXPECT_EQ(blendSourceAlpha<Multiply>(0xFFFFFFFF, 0x00000000, 256), 0xFFFFFFFFu);
  // Shows what the skip prevents: weight 1 with a black source turns 255 into 255 * 65280 / 65536,
  // which is 254, so a fully transparent source would darken the picture slightly.
  EXPECT_EQ(blendWeighted<Multiply>(0xFFFFFFFF, 0x00000000, 1), 0xFEFEFEFEu);
  EXPECT_EQ(blendSourceAlpha<Dodge>(0x80808080, 0x00FFFFFF, 256), blendWeighted<Dodge>(0x80808080, 0x00FFFFFF, 1));
}

TEST(BlendArithmetic, FillSourceAlphaChannelMayBeFullWeight) {
  // A fill's alpha channel takes the weight itself as source, which a byte
  // cannot hold at 256.
  const SourceChannels source{0, 0, 0, 256};
  // 16 + 256 * 256 / 256 = 272 clamps to 255. Cut to a byte, the source 256 would be 0 and the
  // alpha would stay at 16.
  EXPECT_EQ(alphaOf(blendWeighted<Add>(0x10000000, source, 256)), 255);
  // Above full weight the result wraps: 256 + trunc(-240 * -44 / 256) = 297, whose low byte is 41.
  EXPECT_EQ(alphaOf(blendWeighted<Copy>(0x10000000, source, 300)), testing::referenceChannel(Copy, 256, 0x10, 300));
}

// Hue, saturation and value of a pixel for the checks below.
double hueDegrees(Pixel p) {
  const double r = redOf(p), g = greenOf(p), b = blueOf(p);
  // Projects the colour onto a plane and takes its angle: red is at 0 degrees, green at 120 and
  // blue at -120, which becomes 240 below. A grey gives atan2(0, 0) and so has no hue to speak of;
  // the callers pass only coloured pixels.
  const double hue = std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / std::acos(-1.0);
  return hue < 0 ? hue + 360 : hue;
}

TEST(HsvAdjust, NeutralSourceKeepsColoursAndGreysStayGrey) {
  // 128 is neutral for each setting; for hue, 1.5 * 128 - 192 = 0 steps. The alpha differs from
  // the destination's so that the checks show which of the two is written.
  const Pixel neutral = makePixel(128, 128, 128, 0x55);
  for (int v : {0, 1, 17, 128, 200, 255}) {
    // Greys must come back exactly, whereas colours are allowed the rounding of the conversion.
    const Pixel grey = makePixel(v, v, v, 0xFF);
    EXPECT_EQ(blendWeighted<HsvAdjust>(grey, neutral, 256), makePixel(v, v, v, 0x55)) << v;
  }
  for (Pixel colour : samplePixels()) {
    const Pixel adjusted = blendWeighted<HsvAdjust>(colour, neutral, 256);
    // The conversion rounds by a few steps (255, 0, 255 comes back as 252, 0, 255).
    EXPECT_NEAR(redOf(adjusted), redOf(colour), 4) << std::hex << colour;
    EXPECT_NEAR(greenOf(adjusted), greenOf(colour), 4) << std::hex << colour;
    EXPECT_NEAR(blueOf(adjusted), blueOf(colour), 4) << std::hex << colour;
    EXPECT_EQ(alphaOf(adjusted), 0x55);
  }
}

TEST(HsvAdjust, SourceChannelsShiftHueSaturationAndValue) {
  struct Case {
    Pixel d;
    int sr, sg, sb, w;
    // Colour bits only: the top byte is 0 though the destination's is 0xFF. The alpha is put in by
    // the blend functions around hsvAdjustColour.
    Pixel result;
    const char* what;
  } cases[] = {
      // Red + 1.5 * 171 - 192 = 64 steps: one sector, red to yellow.
      {0xFFFF0000, 171, 128, 128, 256, 0x00FFFF00, "red turns yellow"},
      // 127 steps: val + trunc(255 * 255 * -63 / 16384) = 5 for red.
      {0xFFFF0000, 213, 128, 128, 256, 0x0005FF00, "red nearly green"},
      // -192 steps: red wraps round to cyan's sector (hue 192).
      {0xFFFF0000, 0, 128, 128, 256, 0x0000FFFF, "negative shift wraps"},
      {0xFFFF0000, 128, 0, 128, 256, 0x00FFFFFF, "no saturation leaves the value: white"},
      {0xFFFF0000, 128, 128, 0, 256, 0x00000000, "no value: black"},
      // Grey sits at hue 256: saturation 254 there gives (1, 1, 128).
      {0xFF808080, 128, 255, 128, 256, 0x00010180, "saturating a grey gives blue"},
      // Weights beyond full strength may shift by more than a whole circle.
      {0xFFFF0000, 171, 128, 128, 256 * 14, 0x0000FF01, "shift of 896 steps ends at hue 128"},
  };
  // The hue circle has 6 * 64 = 384 steps. The shift of 896 must be reduced by two whole circles
  // to reach 128; taking off a single one would leave 512, still outside.
  for (const Case& c : cases)
    EXPECT_EQ(hsvAdjustColour(c.d, c.sr, c.sg, c.sb, c.w), c.result)
        << c.what << std::hex << " got " << hsvAdjustColour(c.d, c.sr, c.sg, c.sb, c.w);
}

TEST(HsvAdjust, HueShiftRotatesEveryColourTheSameWay) {
  // A shift of 64 steps is 60 degrees around the circle.
  for (Pixel colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFC04020u, 0xFF20C040u}) {
    const Pixel shifted = hsvAdjustColour(colour, 171, 128, 128, 256);
    double turn = hueDegrees(shifted) - hueDegrees(colour);
    // A hue carried past 360 starts again at 0, for example 330 to 30, which differs by -300 and
    // is a turn of 60.
    if (turn < 0) turn += 360;
    EXPECT_NEAR(turn, 60, 3) << std::hex << colour;
  }
}

TEST(HsvAdjust, WritesTheSourceAlphaByteClamped) {
  // The destination's alpha of 255 plays no part: the source's 0x40 replaces it.
  EXPECT_EQ(alphaOf(blendWeighted<HsvAdjust>(0xFF123456, makePixel(128, 128, 128, 0x40), 256)), 0x40);
  // 256 has to clamp to 255; keeping its low byte would make the pixel transparent.
  EXPECT_EQ(alphaOf(blendWeighted<HsvAdjust>(0xFF123456, SourceChannels{128, 128, 128, 256}, 256)), 255);
  // With source alpha the byte is still written as it is, not added to the destination's as Copy
  // does.
  EXPECT_EQ(alphaOf(blendSourceAlpha<HsvAdjust>(0xFF123456, makePixel(128, 128, 128, 0x40), 256)), 0x40);
}

TEST(BlendArithmetic, VisitorsNameTheOperation) {
  std::vector<BlendMode> seen;
  for (BlendMode operation : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0xEFu, 0xF0u}) {
    // The visitor receives an object whose type carries the operation as a compile-time constant,
    // which is what lets a run-time mode select a template instantiation.
    const bool known = visitOperation(operation, [&](auto op) { seen.push_back(decltype(op)::value); });
    EXPECT_EQ(known, operation <= 5) << operation;
  }
  // Modes are accepted with or without the source alpha bit, but the operation below it must still
  // be a known one.
  for (BlendMode mode : {0x10000u, 0x10003u, 0x10005u, 0x10006u, 3u}) {
    const bool known = visitBlitMode(mode, [&](auto op) { seen.push_back(decltype(op)::value); });
    EXPECT_EQ(known, mode != 0x10006u) << mode;
  }
  // The list also proves that the visitor isn't called for an unknown mode: only the six
  // operations and the four blit modes accepted above appear, in order.
  EXPECT_EQ(seen, (std::vector<BlendMode>{0, 1, 2, 3, 4, 5, 0x10000, 0x10003, 0x10005, 3}));
}

}  // namespace
}  // namespace vistrel
