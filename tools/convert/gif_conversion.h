// Writing a frame source into an animated GIF through the recorder's own
// changed-rectangle scheme.
#pragma once

#include <string>

#include "tools/convert/frame_source.h"

namespace vistrel::convert {

struct GifConversionOptions {
  bool transparency = false;
  int repeatCount = 0;  // 0: endless
};

// Writes every frame of source to outputPath. Answers the process exit
// status (0 on success) after telling the user on standard error what went
// wrong.
int convertToGif(FrameSource& source, const std::string& outputPath, const GifConversionOptions& options);

}  // namespace vistrel::convert
