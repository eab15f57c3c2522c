// The run's problem sentences, kept together so that they read alike.
#include "recording/run_problems.h"

namespace vistrel {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// "1 frame", "20 frames".
std::string counted(std::int64_t count, const char* noun) {
  // The plural is formed by adding an "s" for every count but 1, so 0 gives "0 frames"; noun must
  // be one whose plural works that way.
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "14.6 s", rounded to tenths.
std::string seconds(std::int64_t ms) {
  // Adding 50 before the division rounds halves up: 14649 ms gives 146 tenths, "14.6 s", and 14650
  // ms gives 147, "14.7 s". ms must not be negative, as the remainder below would then bring its
  // own minus sign into the text.
  const std::int64_t tenths = (ms + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// "Until then" points back to the failure, which closeOutputs() either puts in front of this
// sentence or has already had reported by a tick.
std::string completedUntilThen(const std::string& path) {
  return quoted(path) + " was completed with the frames recorded until then.";
}

}  // namespace

// Both reasons are clauses without capital or full stop, because stoppedProblem() and
// notCompletedProblem() set them after "because" and add the full stop.
const char OutOfMemoryReason[] = "it ran out of memory";
const char GifWriteReason[] = "writing the file failed (the disk may be full or the drive gone)";

std::string unknownExtensionProblem(const std::string& path) {
  return "Vistrel cannot record into " + quoted(path) +
         ": the name ends neither in .gif nor in .vrl, so it selects no output.";
}

std::string notOpenedProblem(const std::string& path, const std::string& why) {
  // openOutput() passes an empty why when the failed open left no error code; the sentence then
  // ends without a dangling colon.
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

std::string pathTooLongProblem(const std::string& path, std::size_t maxBytes) {
  return "Vistrel cannot record into " + quoted(path) + ": the path is longer than " + std::to_string(maxBytes) +
         " bytes.";
}

std::string pauseKeyTakenNote() { return "Control+Alt+P is held by another program: pause with the [pause] button"; }

std::string pauseKeyUnavailableNote() {
  return "Control+Alt+P cannot be had on this desktop: pause with the [pause] button";
}

std::string pressRingsUnavailableProblem() {
  return "the press rings need the pointer's buttons, which Wayland shows only to the program under the pointer; "
         "record without --press-rings.";
}

std::string stoppedProblem(const std::string& path, const std::string& why) {
  return "Vistrel stopped recording into " + quoted(path) + " because " + why + ".";
}

std::string notCompletedProblem(const std::string& path, const std::string& why) {
  return "Vistrel could not complete " + quoted(path) + " because " + why + ".";
}

std::string nothingRecordedProblem(const std::string& path, bool removed) {
  // end() tries the removal only after closeOutputs() has let go of the file, and removed is the
  // result of that attempt.
  const std::string what =
      "Nothing was recorded into " + quoted(path) + ": the recording stopped before its first frame";
  return what + (removed ? ", so the file was removed." : ", and the file it began could not be removed.");
}

std::string gifAfterFailure(const std::string& path, bool writeFailed) {
  // Running out of memory does not by itself lead here with writeFailed set: when close() still
  // succeeds, the GIF counts as completed.
  if (!writeFailed) return completedUntilThen(path);
  return quoted(path) +
         " is incomplete: it holds the frames written before the failure (the last of them perhaps cut short).";
}

std::string streamAfterFailure(const std::string& path, StreamDamage damage, const StreamExtent& extent) {
  switch (damage) {
    case StreamDamage::None:
      return completedUntilThen(path);
    case StreamDamage::OutOfMemory:
      return quoted(path) + " can be read, but frames that found no memory are missing.";
    default:
      break;
  }
  // The figures are the file's own, taken once every write had completed.
  const std::string size =
      extent.storedBytes >= 0 ? " holds " + counted(extent.storedBytes, "byte") + " on disk and" : "";
  // size ends in "and" so that either ending can follow it: with 512 stored bytes this reads
  // "holds 512 bytes on disk and not one complete group". A negative storedBytes leaves size
  // empty, and the verb is supplied here.
  if (extent.groups == 0) {
    return quoted(path) + (size.empty() ? " holds" : size) + " not one complete group: nothing in it can be read.";
  }
  const std::string text = quoted(path) + size + " can be read up to its last complete group";
  // A negative group count gives no figures to quote, so the sentence stops before them.
  if (extent.groups < 0) return text + ".";
  return text + ": " + counted(extent.groups, "group") + " of " + counted(extent.frames, "frame") + " (" +
         seconds(extent.delayMs) + "), its first " + counted(static_cast<std::int64_t>(extent.groupBytes), "byte") +
         ".";
}

}  // namespace vistrel
