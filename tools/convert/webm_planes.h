// Turning 32-bit frames into the planes VP9 codes: 4:4:4 luma and chroma for
// ordinary output, and the green, blue and red planes themselves for
// lossless output.
#pragma once

#include <vpx/vpx_image.h>

#include "raster/pixel_bitmap.h"

namespace vistrel::convert {

// Fills image (VPX_IMG_FMT_I444) with frame in BT.601 studio range, the
// colours every player assumes for VP9 without being told, with a chroma
// sample for every pixel, so that coloured text keeps its edges.
void fillStudioYuv444(const PixelBitmap& frame, vpx_image_t& image);

// Fills image (VPX_IMG_FMT_I444) with the frame's green, blue and red
// channels as the Y, U and V planes: VP9's RGB colour space, which a
// lossless encoder gives back exactly.
void fillGbrPlanes(const PixelBitmap& frame, vpx_image_t& image);

}  // namespace vistrel::convert
