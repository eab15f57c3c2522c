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
      // Other leaves the switch for the general wording below, and so would a value outside the
      // enum.
      break;
  }
  return "a write failed";
}

}  // namespace

std::string describeWriteFailure(const WriteFailure& failure) {
  return std::string(describeError(failure.error)) + " (system code " + std::to_string(failure.systemCode) + ")";
}

std::string describeSinkHealth(const SinkHealth& health) {
  // Tested first because intact() is false for a closed sink too, and a closed sink may have no
  // failure to describe.
  if (!health.open) return "the file could not be opened";
  // Tells only of writes seen to complete, so it is final only after drain().
  if (health.intact()) return "every byte was written";
  return describeWriteFailure(health.firstFailure) + " at offset " + std::to_string(health.firstFailure.fileOffset) +
         "; " + std::to_string(health.bytesLost) + " bytes lost";
}

}  // namespace vistrel
