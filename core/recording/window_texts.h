// The texts people see: the main window's title bar and status line for the
// run, and the labels, titles and sentences of the options panel and the
// insert dialog. Portable.
#pragma once

#include <cstdint>
#include <string>

#include "recording/record_option_fields.h"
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

// The record options panel's labels and check boxes; OptionCheckBoxes pairs
// each check box's text with its bit.
namespace PanelText {
constexpr char DisplayGroup[] = "Display in animation";
constexpr char TitleFrame[] = "title frame:";
constexpr char TitleSecondsUnit[] = "sec";
constexpr char ElapsedTime[] = "elapsed time";
constexpr char MousePress[] = "mouse button press";
constexpr char BigFont[] = "Big font";
constexpr char WebmOptions[] = "WEBM options...";
constexpr char PauseHotkey[] = "Control+Alt+P pauses recording";
constexpr char RepeatCountLabel[] = ".GIF repeat count (0=infinite):";
constexpr char GifTransparency[] = "Use .GIF transparency for smaller files";
constexpr char AutoStop[] = "Automatically stop after";
constexpr char StopSecondsUnit[] = "seconds";
constexpr char ExactColours[] = "Exact colours (24-bit .vrl)";
}  // namespace PanelText

// The insert text frame dialog's title and labels.
namespace InsertText {
constexpr char DialogTitle[] = "Insert text frame";
constexpr char Duration[] = "Duration:";
constexpr char Alpha[] = "Alpha:";
constexpr char Close[] = "Close";
}  // namespace InsertText

// The Insert button's caption after count frames in this pause: "Insert (2)".
std::string insertButtonText(int count);

// What a number field takes, in words: "seconds from 0 to 3600", "a whole
// number from 0 to 65535 (0: endless)".
std::string numberRangeText(const NumberField& field);

// Why typed is not used for the field, in one sentence naming the field:
// 'The repeat count takes a whole number from 0 to 65535 (0: endless), not
// "-3".' A long typed text is cut.
std::string numberRefusalText(const NumberField& field, const std::string& typed);

}  // namespace vistrel
