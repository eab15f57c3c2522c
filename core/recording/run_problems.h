// The sentences a recording run reports when a file cannot be started,
// written or completed. Each names the file as the user chose it.
#pragma once

#include <cstddef>
#include <string>

#include "capture_stream/capture_stream_writer.h"

namespace vistrel {

// Why a recording did not start.
std::string unknownExtensionProblem(const std::string& path);
// why is the system's reason; without one the sentence ends at the path.
std::string notOpenedProblem(const std::string& path, const std::string& why);
std::string emptyCaptureAreaProblem(const std::string& path);
std::string startMemoryProblem(const std::string& path, int width, int height);
std::string streamNotStartedProblem(const std::string& path, const std::string& why);
// A chosen path longer than maxBytes, which the settings would keep cut
// short (naming another file).
std::string pathTooLongProblem(const std::string& path, std::size_t maxBytes);

// Said while a recording goes on without its pause key: another program
// holds it, or the system gives no program keys for the whole screen.
std::string pauseKeyTakenNote();
std::string pauseKeyUnavailableNote();
// Why a Wayland recording cannot mark the pointer's presses.
std::string pressRingsUnavailableProblem();

// The reasons a running recording can give.
extern const char OutOfMemoryReason[];
extern const char GifWriteReason[];

// A failure seen while recording, which stops it.
std::string stoppedProblem(const std::string& path, const std::string& why);
// A failure seen only when the file was being completed.
std::string notCompletedProblem(const std::string& path, const std::string& why);

// A recording stopped before its first frame; removed: its file is gone.
std::string nothingRecordedProblem(const std::string& path, bool removed);

// Where a file stands once it has been closed after a failure.
std::string gifAfterFailure(const std::string& path, bool writeFailed);
// extent: what the closed stream file holds.
std::string streamAfterFailure(const std::string& path, StreamDamage damage, const StreamExtent& extent);

}  // namespace vistrel
