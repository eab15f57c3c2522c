// Where the settings file lives: beside the program when a file is already
// there, otherwise in the user's application-data folder. Portable: the
// probes of the file system and the registry are handed in.
#pragma once

#include <functional>
#include <string>

namespace vistrel {

// The settings file's name, and the whole path when no folder is known.
constexpr char SettingsFileName[] = "vistrel.ini";

struct SettingsProbes {
  // True when the file at path can be opened for reading.
  std::function<bool(const std::string& path)> fileOpens;
  // Puts the per-user application-data folder into folder; false when it
  // cannot be read.
  std::function<bool(std::string& folder)> readAppDataFolder;
};

// The settings path for a program at modulePath (a Windows path): the
// program's folder when "vistrel.ini" opens there; else the application-data
// folder when it can be read, even if no file exists there yet; else the
// program's folder again (the file is then created there), or the bare name
// when modulePath has no '\'. The application-data folder is asked for only
// when the file beside the program does not open.
std::string chooseSettingsPath(const std::string& modulePath, const SettingsProbes& probes);

}  // namespace vistrel
