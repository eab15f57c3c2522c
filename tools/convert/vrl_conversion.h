// Writing frames into a capture stream (.vrl).
#pragma once

#include <memory>
#include <string>

#include "capture_stream/stream_format.h"
#include "tools/convert/frame_sink.h"

namespace vistrel::convert {

// A sink that writes width x height frames to the capture stream at path
// (UTF-8) with the recorder's group and tile sizes and the given pixel
// format, each frame's time since the one before as its delay; name names
// the output in messages. Null, with the reason in problem, when the stream
// cannot be started.
std::unique_ptr<FrameSink> createVrlSink(const std::string& path, const std::string& name, int width, int height,
                                         PixelFormat format,
                                         std::string& problem);

}  // namespace vistrel::convert
