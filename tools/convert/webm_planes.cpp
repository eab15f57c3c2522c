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

// A colour-difference sample from channel sums over 2^countShift pixels,
// rounded to nearest. The sums stay within 2^26 and the result within 16 to
// 240, so 32-bit arithmetic holds it.
inline std::uint8_t chromaOf(std::int32_t weightRed, std::int32_t weightGreen, std::int32_t weightBlue, int red,
                             int green, int blue, int countShift) {
  const int shift = Shift + countShift;
  return static_cast<std::uint8_t>(
      (weightRed * red + weightGreen * green + weightBlue * blue + (128 << shift) + (1 << (shift - 1))) >> shift);
}

// The chroma samples of the two rows from top (bottom is null on the last
// row of an odd height) into u and v. A sample covers two pixels by two;
// the last one of an odd width covers one column, so it weighs the pixels it
// has.
void fillChromaRow(const Pixel* top, const Pixel* bottom, int width, std::uint8_t* u, std::uint8_t* v) {
  const int pairs = width / 2;
  for (int sample = 0; sample < pairs; ++sample) {
    const Pixel a = top[2 * sample], b = top[2 * sample + 1];
    const Pixel c = bottom != nullptr ? bottom[2 * sample] : a;
    const Pixel d = bottom != nullptr ? bottom[2 * sample + 1] : b;
    const int red = redOf(a) + redOf(b) + redOf(c) + redOf(d);
    const int green = greenOf(a) + greenOf(b) + greenOf(c) + greenOf(d);
    const int blue = blueOf(a) + blueOf(b) + blueOf(c) + blueOf(d);
    u[sample] = chromaOf(URed, UGreen, UBlue, red, green, blue, 2);
    v[sample] = chromaOf(VRed, VGreen, VBlue, red, green, blue, 2);
  }
  if (width % 2 != 0) {
    const Pixel a = top[width - 1];
    const Pixel c = bottom != nullptr ? bottom[width - 1] : a;
    const int red = redOf(a) + redOf(c), green = greenOf(a) + greenOf(c), blue = blueOf(a) + blueOf(c);
    u[pairs] = chromaOf(URed, UGreen, UBlue, red, green, blue, 1);
    v[pairs] = chromaOf(VRed, VGreen, VBlue, red, green, blue, 1);
  }
}

}  // namespace

void fillStudioYuv420(const PixelBitmap& frame, vpx_image_t& image) {
  const int width = frame.getWidth();
  const int height = frame.getHeight();
  for (int y = 0; y < height; ++y) {
    const Pixel* row = rowAddress(frame, y);
    std::uint8_t* luma = image.planes[VPX_PLANE_Y] + static_cast<std::ptrdiff_t>(y) * image.stride[VPX_PLANE_Y];
    for (int x = 0; x < width; ++x) luma[x] = lumaOf(row[x]);
  }
  for (int y = 0; y < height; y += 2) {
    // The last row of an odd height counts twice, which weighs it alone.
    fillChromaRow(rowAddress(frame, y), y + 1 < height ? rowAddress(frame, y + 1) : nullptr, width,
                  image.planes[VPX_PLANE_U] + static_cast<std::ptrdiff_t>(y / 2) * image.stride[VPX_PLANE_U],
                  image.planes[VPX_PLANE_V] + static_cast<std::ptrdiff_t>(y / 2) * image.stride[VPX_PLANE_V]);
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
