// Describing a sink's health in words for the people who read tool output and
// the recorder's status line.
#include "capture_stream/byte_sink.h"

namespace vistrel {

namespace {

const char* describeError(WriteError error) {
  switch (error) {
    case WriteError::None:
      return "no error";
    case WriteError::DiskFull:
      return "the disk is full";
    case WriteError::AccessDenied:
      return "access was denied";
    case WriteError::DeviceError:
      return "the device failed";
    case WriteError::OutOfMemory:
      return "memory ran out";
    case WriteError::Other:
      break;
  }
  return "a write failed";
}

}  // namespace

std::string describeSinkHealth(const SinkHealth& health) {
  if (!health.open) return "the file could not be opened";
  if (health.intact()) return "every byte was written";
  std::string text = describeError(health.firstFailure.error);
  text += " (system code " + std::to_string(health.firstFailure.systemCode) + ") at offset " +
          std::to_string(health.firstFailure.fileOffset) + "; " + std::to_string(health.bytesLost) + " bytes lost";
  return text;
}

}  // namespace vistrel
