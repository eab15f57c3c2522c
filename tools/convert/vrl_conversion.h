// Writing a frame source into a capture stream (.vrl).
#pragma once

#include <string>

#include "tools/convert/frame_source.h"

namespace vistrel::convert {

// Writes every frame of source to outputPath with the recorder's group and
// tile sizes, each frame's time since the one before as its delay. Answers
// the process exit status (0 on success) after telling the user on standard
// error what went wrong.
int convertToVrl(FrameSource& source, const std::string& outputPath);

}  // namespace vistrel::convert
