// The texts the main window shows for the run: its title bar and its status
// line. Portable.
#pragma once

#include <cstdint>
#include <string>

#include "recording/recording_run.h"

namespace vistrel {

// "Vistrel v1.25 [stopped]" while Stopped; otherwise "%s%.100s - Vistrel%s"
// of the countdown prefix ("PREROLL: %d - "), the base name of lastfn and
// " [recording]" or " [paused]" when there is no prefix. Finding the
// countdown over while Recording clears run.prerollEnd, which ends it.
std::string titleText(RecordingRun& run, std::uint32_t now);

// The status line, e.g. "640x480 GIF 1:05 @ 7.9fps 1.2 MB" or
// "Paused - 640x480 GIF 1:05 @ 7.9fps 1.2 MB"; empty while Stopped. The size
// is the capture bitmap's, or captureWidth x captureHeight when there is
// none; a stream that is dropping frames for want of room says so after the
// rate ("@ 7.9fps (dropping frames)"); the line ends with the output's size
// so far (byteSizeText) while an output is open.
std::string statusText(const RecordingRun& run, std::uint32_t now, int captureWidth, int captureHeight);

// The Record button's caption in a state, saying what pressing it does:
// "Record..." while Stopped, "[pause]" while Recording, "[unpause]" while
// Paused.
const char* recordButtonText(RecorderState state);

// A file size for people, in units of 1024 as Windows shows them: "0 bytes",
// "1023 bytes", "1.0 KB", "1.2 MB", "3.5 GB"; one decimal, rounded, and the
// next unit once the rounding reaches 1024.
std::string byteSizeText(std::uint64_t bytes);

}  // namespace vistrel
