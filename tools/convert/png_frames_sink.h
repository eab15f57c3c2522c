// --frames: every output frame as a PNG in a folder, for a person to look
// at, named frame-000001.png and on in frame order.
#pragma once

#include <memory>
#include <string>

#include "tools/convert/frame_sink.h"

namespace vistrel::convert {

// Creates directory (UTF-8) when it does not exist. Null, with the reason in
// problem, when it cannot be made, already holds frames (of another
// conversion, which these would mix with) or this build has no PNG writer.
std::unique_ptr<FrameSink> createPngFramesSink(const std::string& directory, std::string& problem);

// Whether a file name is one the frames are written as.
bool isFrameFileName(const std::string& name);

}  // namespace vistrel::convert
