// RGB to VP9's planes. The BT.601 studio-range weights are scaled by 2^16
// and rounded once at the end, so a grey stays exactly grey and black and
// white land on 16 and 235.
#include "tools/convert/webm_planes.h"

#include <cstdint>

namespace vistrel::convert {
namespace {

constexpr int Shift = 16;
constexpr std::int32_t Half = 1 << (Shift - 1);

// 219/255 and 224/255 of the BT.601 luma and colour-difference weights.
constexpr std::int32_t YRed = 16829, YGreen = 33039, YBlue = 6416;
constexpr std::int32_t URed = -9714, UGreen = -19070, UBlue = 28784;
constexpr std::int32_t VRed = 28784, VGreen = -24103, VBlue = -4681;

inline std::uint8_t lumaOf(Pixel p) {
  return static_cast<std::uint8_t>((YRed * redOf(p) + YGreen * greenOf(p) + YBlue * blueOf(p) + (16 << Shift) + Half) >>
                                   Shift);
}

// A colour-difference sample of a pixel, rounded to nearest, within 16 to
// 240.
inline std::uint8_t chromaOf(std::int32_t weightRed, std::int32_t weightGreen, std::int32_t weightBlue, Pixel p) {
  return static_cast<std::uint8_t>(
      (weightRed * redOf(p) + weightGreen * greenOf(p) + weightBlue * blueOf(p) + (128 << Shift) + Half) >> Shift);
}

}  // namespace

void fillStudioYuv444(const PixelBitmap& frame, vpx_image_t& image) {
  for (int y = 0; y < frame.getHeight(); ++y) {
    const Pixel* row = rowAddress(frame, y);
    std::uint8_t* luma = image.planes[VPX_PLANE_Y] + static_cast<std::ptrdiff_t>(y) * image.stride[VPX_PLANE_Y];
    std::uint8_t* u = image.planes[VPX_PLANE_U] + static_cast<std::ptrdiff_t>(y) * image.stride[VPX_PLANE_U];
    std::uint8_t* v = image.planes[VPX_PLANE_V] + static_cast<std::ptrdiff_t>(y) * image.stride[VPX_PLANE_V];
    for (int x = 0; x < frame.getWidth(); ++x) {
      luma[x] = lumaOf(row[x]);
      u[x] = chromaOf(URed, UGreen, UBlue, row[x]);
      v[x] = chromaOf(VRed, VGreen, VBlue, row[x]);
    }
  }
}

void fillGbrPlanes(const PixelBitmap& frame, vpx_image_t& image) {
  for (int y = 0; y < frame.getHeight(); ++y) {
    const Pixel* row = rowAddress(frame, y);
    std::uint8_t* green = image.planes[VPX_PLANE_Y] + static_cast<std::ptrdiff_t>(y) * image.stride[VPX_PLANE_Y];
    std::uint8_t* blue = image.planes[VPX_PLANE_U] + static_cast<std::ptrdiff_t>(y) * image.stride[VPX_PLANE_U];
    std::uint8_t* red = image.planes[VPX_PLANE_V] + static_cast<std::ptrdiff_t>(y) * image.stride[VPX_PLANE_V];
    for (int x = 0; x < frame.getWidth(); ++x) {
      green[x] = static_cast<std::uint8_t>(greenOf(row[x]));
      blue[x] = static_cast<std::uint8_t>(blueOf(row[x]));
      red[x] = static_cast<std::uint8_t>(redOf(row[x]));
    }
  }
}

}  // namespace vistrel::convert
