// Writing frames into an animated GIF through the recorder's own
// changed-rectangle scheme.
#pragma once

#include <memory>
#include <string>

#include "tools/convert/frame_sink.h"

namespace vistrel::convert {

struct GifConversionOptions {
  bool transparency = false;
  int repeatCount = 0;  // 0: endless
};

// A sink that writes width x height frames to the GIF at outputPath (UTF-8).
// Null, with the reason in problem, when the file cannot be created.
std::unique_ptr<FrameSink> createGifSink(const std::string& outputPath, int width, int height,
                                         const GifConversionOptions& options, std::string& problem);

}  // namespace vistrel::convert
