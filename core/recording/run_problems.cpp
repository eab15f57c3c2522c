// The run's problem sentences, kept together so that they read alike.
#include "recording/run_problems.h"

namespace vistrel {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string completedUntilThen(const std::string& path) {
  return quoted(path) + " was completed with the frames recorded until then.";
}

}  // namespace

const char OutOfMemoryReason[] = "it ran out of memory";
const char GifWriteReason[] = "writing the file failed (the disk may be full or the drive gone)";

std::string unknownExtensionProblem(const std::string& path) {
  return "Vistrel cannot record into " + quoted(path) +
         ": the name ends neither in .gif nor in .vrl, so it selects no output.";
}

std::string notOpenedProblem(const std::string& path, const std::string& why) {
  if (why.empty()) return "Vistrel could not open " + quoted(path) + " for writing.";
  return "Vistrel could not open " + quoted(path) + " for writing: " + why + ".";
}

std::string emptyCaptureAreaProblem(const std::string& path) {
  return "Vistrel cannot record into " + quoted(path) + ": the capture area holds no pixels.";
}

std::string startMemoryProblem(const std::string& path, int width, int height) {
  return "Vistrel could not get the memory to record " + std::to_string(width) + "x" + std::to_string(height) +
         " pixels into " + quoted(path) + ".";
}

std::string streamNotStartedProblem(const std::string& path, const std::string& why) {
  return "Vistrel cannot record into " + quoted(path) + ": " + why + ".";
}

std::string stoppedProblem(const std::string& path, const std::string& why) {
  return "Vistrel stopped recording into " + quoted(path) + " because " + why + ".";
}

std::string notCompletedProblem(const std::string& path, const std::string& why) {
  return "Vistrel could not complete " + quoted(path) + " because " + why + ".";
}

std::string gifAfterFailure(const std::string& path, bool writeFailed) {
  if (!writeFailed) return completedUntilThen(path);
  return quoted(path) +
         " is incomplete: it holds the frames written before the failure (the last of them perhaps cut short).";
}

std::string streamAfterFailure(const std::string& path, StreamDamage damage) {
  switch (damage) {
    case StreamDamage::None:
      return completedUntilThen(path);
    case StreamDamage::OutOfMemory:
      return quoted(path) + " can be read, but frames that found no memory are missing.";
    default:
      return quoted(path) + " can be read up to its last complete group.";
  }
}

}  // namespace vistrel
