// The program that the killed-writer test kills: it records the test's
// frames at the rate it is given into the file named on its command line
// and then waits, writer open, for the end it is given.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/core/capture_stream/killed_recording.h"

int main(int argc, char** argv) {
  using namespace vistrel;
  if (argc != 4) {
    std::fprintf(stderr, "usage: killed_recording_target FILE.vrl FRAMES-PER-SECOND FRAMES\n");
    return 2;
  }
  const int framesPerSecond = std::atoi(argv[2]);
  const int frames = std::atoi(argv[3]);
  if (framesPerSecond < 1 || frames < 0) return 2;
  auto writer = CaptureStreamWriter::create(
      argv[1], CaptureStreamParameters{testing::KilledFrameWidth, testing::KilledFrameHeight});
  testing::addKilledFrames(*writer, frames, framesPerSecond);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
