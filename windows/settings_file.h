// The settings file: one section of a Windows INI file, read and written
// only through the system's profile-string functions. Values are not
// checked when read; their users cope. Windows only.
#pragma once

#include <cstddef>
#include <string>

#include "recording/recording_run.h"
#include "recording/window_placement.h"

namespace vistrel {

// The keys of the section "vistrel".
namespace SettingsKey {
constexpr char LastFile[] = "lastfn";
constexpr char WindowRect[] = "wnd_r";
constexpr char MaxFps[] = "maxfps";
constexpr char Prefs[] = "prefs";
constexpr char TitleMs[] = "titlems";
constexpr char GifLoopCount[] = "gifloopcnt";
constexpr char StopAfter[] = "stopafter";
constexpr char Title[] = "title";
}  // namespace SettingsKey

// The longest "wnd_r" text read back.
constexpr std::size_t MaxWindowRectBytes = 1023;

class SettingsFile {
 public:
  // path goes to the profile functions as it is (ANSI); a bare name would
  // make them use the Windows folder.
  explicit SettingsFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // The system's integer reader: fallback when the key is missing.
  int readInt(const char* key, int fallback) const;
  // The text, cut to maxBytes; fallback when the key is missing.
  std::string readText(const char* key, const char* fallback, std::size_t maxBytes) const;
  // "%d" of value. Write failures are not detected.
  void writeInt(const char* key, int value) const;
  void writeText(const char* key, const std::string& value) const;

 private:
  std::string path_;
};

// Searches the program's own folder and the per-user application-data folder
// for the settings file (see chooseSettingsPath).
std::string locateSettingsFile();

// Reads what the main window's initialisation takes from the file besides
// the boxes and the placement: "prefs", "titlems", "stopafter", "title".
// Missing keys keep the values options has.
void readRecordOptions(const SettingsFile& settings, RecordOptions& options);

// Writes everything but "lastfn", in this order: "wnd_r", "maxfps",
// "prefs", "titlems", "gifloopcnt", "stopafter", "title".
void saveSettings(const SettingsFile& settings, const WindowPlacement& window, const RecordingRun& run);

}  // namespace vistrel
