// Writing frames into an animated GIF through the recorder's own
// changed-rectangle scheme.
#pragma once

#include <memory>
#include <string>

#include "tools/convert/frame_sink.h"

namespace vistrel::convert {

struct GifConversionOptions {
  bool transparency = false;
  // The loop count: how many times the animation plays after the first
  // time, 0 for endlessly; at most MaxGifRepeatCount.
  int repeatCount = 0;
  // At most this many colours in each frame's palette (2 to 256).
  int colours = 256;
};

// A sink that writes width x height frames to the GIF at path (UTF-8),
// naming it name in its messages. Null, with the reason in problem, when
// the file cannot be created.
std::unique_ptr<FrameSink> createGifSink(const std::string& path, const std::string& name, int width, int height,
                                         const GifConversionOptions& options, std::string& problem);

}  // namespace vistrel::convert
