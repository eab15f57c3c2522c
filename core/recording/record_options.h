// The recording options: what the record options panel edits and the
// settings file stores. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrel {

// Bits of RecordOptions::prefs, stored under the settings key "prefs".
namespace RecordPrefs {
constexpr std::uint32_t TitleFrame = 0x1;        // emit a title frame when a recording starts
constexpr std::uint32_t BigFont = 0x2;           // text frames use the large text size
constexpr std::uint32_t MousePress = 0x4;        // mark mouse-button presses on frames
constexpr std::uint32_t ElapsedTime = 0x8;       // draw the elapsed recorded time onto frames
constexpr std::uint32_t PauseHotkey = 0x10;      // Control+Alt+P toggles pause while recording
constexpr std::uint32_t GifTransparency = 0x20;  // unchanged GIF pixels become transparent
constexpr std::uint32_t AutoStop = 0x40;         // stop automatically after stopafter
constexpr std::uint32_t ExactColours = 0x80;     // a .vrl keeps 24-bit colour rather than 16-bit
}  // namespace RecordPrefs

struct RecordOptions {
  // The longest title, in bytes, that the settings file and the panel keep.
  static constexpr std::size_t MaxTitleBytes = 4095;
  static constexpr int DefaultTitleMs = 1750;
  // The shortest automatic stop, and the built-in one.
  static constexpr int DefaultStopAfterMs = 1000;

  std::uint32_t prefs = 0;
  int titlems = DefaultTitleMs;        // duration of the title frame
  std::string title;                   // UTF-8; empty means none was entered
  int gifloopcnt = 0;                  // GIF repeat count, 0 = endless
  int stopafter = DefaultStopAfterMs;  // recorded ms after which AutoStop ends the recording
};

}  // namespace vistrel
