// The recordings that the killed-writer test and its target program both
// make: frames of noise (which deflate cannot shrink, so groups straddle the
// file writer's buffers) at a given frame rate, each frame's delay the
// rate's interval.
#pragma once

#include <cstdint>
#include <random>

#include "capture_stream/capture_stream_writer.h"
#include "raster/memory_bitmap.h"

namespace vistrel::testing {

constexpr int KilledFrameWidth = 128;
constexpr int KilledFrameHeight = 96;

inline std::int32_t killedFrameDelay(int framesPerSecond) { return 1000 / framesPerSecond; }

inline void paintKilledFrame(MemoryBitmap& frame, int index) {
  std::mt19937 random(static_cast<std::uint32_t>(index) * 2654435761u + 1u);
  for (int y = 0; y < frame.getHeight(); ++y) {
    Pixel* row = rowAddress(frame, y);
    for (int x = 0; x < frame.getWidth(); ++x) row[x] = random();
  }
}

// Adds frames [0, count) of the recording at framesPerSecond to writer.
inline void addKilledFrames(CaptureStreamWriter& writer, int count, int framesPerSecond) {
  MemoryBitmap frame(KilledFrameWidth, KilledFrameHeight, 4);
  for (int index = 0; index < count; ++index) {
    paintKilledFrame(frame, index);
    writer.addFrame(&frame, killedFrameDelay(framesPerSecond));
  }
}

}  // namespace vistrel::testing
