// The program that the killed-writer test kills: it records the test's
// frames into the file named on its command line, the last group unfinished,
// and then waits, writer open, for the end it is given.
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/core/capture_stream/killed_recording.h"

int main(int argc, char** argv) {
  using namespace vistrel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: killed_recording_target FILE.vrl\n");
    return 2;
  }
  auto writer = CaptureStreamWriter::create(
      argv[1], CaptureStreamParameters{testing::KilledFrameWidth, testing::KilledFrameHeight});
  testing::addKilledFrames(*writer, testing::KilledGroups * DefaultFramesPerGroup + testing::KilledHeldFrames);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
