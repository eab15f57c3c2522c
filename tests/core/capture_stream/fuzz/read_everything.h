// Reads a whole stream from memory the way a converter does, for the fuzzer
// and its replay test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "capture_stream/capture_stream_reader.h"

namespace vistrel::testing {

struct ReadSummary {
  int groups = 0;
  long frames = 0;
  ReadStop stop = ReadStop::None;
  std::string message;
};

// The two ways the converter reads: every frame rebuilt (conversion), or
// every group checked without its frames (--info).
inline ReadOptions framesRead() { return ReadOptions{}; }
inline ReadOptions groupsChecked() {
  ReadOptions options;
  options.frames = false;
  return options;
}

inline ReadSummary readEverything(const std::uint8_t* data, std::size_t size,
                                  const ReadOptions& options = framesRead()) {
  CaptureStreamReader reader(memorySource(data, size), options);
  ReadSummary summary;
  unsigned checksum = 0;
  while (reader.nextGroup()) {
    ++summary.groups;
    const std::size_t bytes = static_cast<std::size_t>(reader.group().width) * reader.group().height *
                              static_cast<std::size_t>(storedPixelBytes(reader.group().pixelFormat));
    while (const unsigned char* frame = reader.nextFrameBytes()) {
      ++summary.frames;
      // Touch the first and last byte so that a short frame buffer shows.
      checksum += frame[0] + frame[bytes - 1];
    }
  }
  summary.stop = reader.stop();
  summary.message = reader.stopMessage();
  // A reader that stopped without saying why is as broken as one that crashed.
  if (summary.stop == ReadStop::None || summary.message.empty()) std::abort();
  if (checksum == 0xFFFFFFFFu) summary.frames = -summary.frames;
  return summary;
}

}  // namespace vistrel::testing
