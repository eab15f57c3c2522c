// Writing frames into a WebM video: VP9 through libvpx, muxed with libwebm.
#pragma once

#include <memory>
#include <string>

#include "tools/convert/frame_sink.h"

namespace vistrel::convert {

// VP9's constant-quality levels run from 0 (best) to 63. The default keeps
// text sharp: 40 dB PSNR or more on every frame of typing and scrolling
// text.
constexpr int MinWebmQuality = 0;
constexpr int MaxWebmQuality = 63;
constexpr int DefaultWebmQuality = 24;
// VP9's largest pictures (its highest level, 6.2): the most that players are
// asked to decode, and a bound on the encoder's memory, which grows with the
// picture (about 350 MB at 1920 x 1080 and 1.1 GB at 3840 x 2160, so some
// 4.5 GB at this size).
constexpr int MaxWebmDimension = 16384;
constexpr long long MaxWebmPictureSize = 35651584;

struct WebmOptions {
  int quality = DefaultWebmQuality;
  // Codes the green, blue and red planes exactly, instead of BT.601 colour
  // at the quality level (both VP9 profile 1, a colour sample for every
  // pixel, which keeps small and coloured text sharp).
  bool lossless = false;
};

// A sink that writes width x height frames to the WebM file at path
// (UTF-8), naming it name in its messages. Each frame's presentation time is
// the sum of the delays before it; a frame equal to the one before it only
// lengthens that one, and a picture on show is repeated at a steady pace by
// frames that code no change. Null, with the reason in problem, when the
// file or the encoder cannot be set up.
std::unique_ptr<FrameSink> createWebmSink(const std::string& path, const std::string& name, int width, int height,
                                          const WebmOptions& options, std::string& problem);

}  // namespace vistrel::convert
