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

// The status line, e.g. "640x480 GIF 1:05 @ 7.9fps" or
// "Paused - 640x480 GIF 1:05 @ 7.9fps"; empty while Stopped. The size is the
// capture bitmap's, or captureWidth x captureHeight when there is none.
std::string statusText(const RecordingRun& run, std::uint32_t now, int captureWidth, int captureHeight);

}  // namespace vistrel
