// Pixel and blend-mode words shared by every drawing operation.
#pragma once

#include <cstdint>

namespace vistrel {

// 0xAARRGGBB; in memory blue, green, red, alpha (the byte order of a 32-bit
// Windows DIB, so screen grabs need no conversion). Never premultiplied.
using Pixel = std::uint32_t;

// Bits 0-7 select the operation, bits 8-15 the scaled blit's filter, bit 16
// weights by source alpha.
using BlendMode = std::uint32_t;

enum BlendOperation : BlendMode {
  Copy = 0,
  Add = 1,
  Dodge = 2,
  Multiply = 3,
  SoftLight = 4,
  HsvAdjust = 5,
  // 0xF0-0xFF: blits copy source byte (mode & 3) into destination byte
  // ((mode >> 2) & 3).
  ChannelCopy = 0xF0,
};

constexpr BlendMode OperationMask = 0xFF;
constexpr BlendMode FilterMask = 0xFF00;
// The scaled blit filters (bilinear, or a smoothing kernel for strong
// reduction) when mode & FilterMask equals this; any other value samples the
// nearest pixel.
constexpr BlendMode FilterSmooth = 0x100;
constexpr BlendMode UseSourceAlpha = 0x10000;
// What blits dispatch on: the operation together with UseSourceAlpha.
constexpr BlendMode OperationAndFlagMask = 0x100FF;

constexpr BlendMode channelCopyMode(int destinationByte, int sourceByte) {
  return ChannelCopy | (static_cast<BlendMode>(destinationByte & 3) << 2) | static_cast<BlendMode>(sourceByte & 3);
}

constexpr int blueOf(Pixel p) { return static_cast<int>(p & 0xFF); }
constexpr int greenOf(Pixel p) { return static_cast<int>((p >> 8) & 0xFF); }
constexpr int redOf(Pixel p) { return static_cast<int>((p >> 16) & 0xFF); }
constexpr int alphaOf(Pixel p) { return static_cast<int>(p >> 24); }

// Holds a channel value computed in int to the byte range.
constexpr int clampByte(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

constexpr Pixel makePixel(int red, int green, int blue, int alpha = 0xFF) {
  return (static_cast<Pixel>(alpha & 0xFF) << 24) | (static_cast<Pixel>(red & 0xFF) << 16) |
         (static_cast<Pixel>(green & 0xFF) << 8) | static_cast<Pixel>(blue & 0xFF);
}

}  // namespace vistrel
