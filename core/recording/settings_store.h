// The settings: one section "vistrel" of an INI file, its keys, and what the
// recorder reads from it and writes back. Portable: each front end supplies
// a SettingsStore (the system's profile functions on Windows, IniSettingsFile
// elsewhere), and both read the same file to the same values.
#pragma once

#include <cstddef>
#include <string>

#include "recording/record_option_fields.h"
#include "recording/recording_run.h"
#include "recording/window_placement.h"

namespace vistrel {

constexpr char SettingsSection[] = "vistrel";

// The keys of the section "vistrel"; the numbers' keys are their fields'.
namespace SettingsKey {
constexpr char LastFile[] = "lastfn";
constexpr char WindowRect[] = "wnd_r";
inline constexpr const char* MaxFps = MaxFpsField.settingsKey;
constexpr char Prefs[] = "prefs";
inline constexpr const char* TitleMs = TitleDurationField.settingsKey;
inline constexpr const char* GifLoopCount = GifRepeatCountField.settingsKey;
inline constexpr const char* StopAfter = StopAfterField.settingsKey;
constexpr char Title[] = "title";
}  // namespace SettingsKey

// The longest "wnd_r" text read back.
constexpr std::size_t MaxWindowRectBytes = 1023;

// One section of an INI file, read and written a key at a time. Values are
// not checked here; loadSettings holds them to their ranges.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The number that the value begins with, held to int's range (see
  // parseProfileInt); fallback when the key is missing or its value is empty.
  virtual int readInt(const char* key, int fallback) const = 0;
  // The value, cut to maxBytes; fallback when the key is missing.
  virtual std::string readText(const char* key, const char* fallback, std::size_t maxBytes) const = 0;
  // "%d" of value. False when the file could not be written.
  virtual bool writeInt(const char* key, int value) const = 0;
  virtual bool writeText(const char* key, const std::string& value) const = 0;
};

// Reads what the main window's initialisation takes from the file besides
// the placement, in this order: "gifloopcnt", "maxfps", "prefs", "titlems",
// "stopafter", "title". Each number is held to its field's range; a missing
// key keeps the value run has (held to the range too).
void loadSettings(const SettingsStore& settings, RecordingRun& run);

// The window's stored rectangle: true with *window set when "wnd_r" holds
// one (see parseWindowPlacement).
bool loadWindowPlacement(const SettingsStore& settings, WindowPlacement* window);

// "lastfn", the last output file; empty when there is none.
std::string loadLastFile(const SettingsStore& settings);

// Writes everything but "lastfn", in this order: "wnd_r", "maxfps",
// "prefs", "titlems", "gifloopcnt", "stopafter", "title". False when any of
// them could not be written (every one is still tried).
bool saveSettings(const SettingsStore& settings, const WindowPlacement& window, const RecordingRun& run);

// Said once, at the end, when saveSettings answered false.
std::string settingsNotSavedProblem(const std::string& path);

}  // namespace vistrel
