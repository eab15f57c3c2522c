// Where the native program keeps its settings: a vistrel.ini beside the
// executable when one is there (portable use), else
// $XDG_CONFIG_HOME/vistrel/vistrel.ini, else ~/.config/vistrel/vistrel.ini.
// Pure: the environment and the file probe are handed in.
#pragma once

#include <functional>
#include <string>

namespace vistrel {

struct SettingsEnvironment {
  std::string executablePath;           // the program's own absolute path; empty when unknown
  const char* xdgConfigHome = nullptr;  // $XDG_CONFIG_HOME, null when unset
  const char* home = nullptr;           // $HOME, or the password database's home, null when neither
  // True when the file at path can be opened for reading.
  std::function<bool(const std::string& path)> fileOpens;
};

// The settings file's path. $XDG_CONFIG_HOME counts only when it is an
// absolute path (the base directory rules ignore a relative one); without
// it and without a home the file goes beside the executable, and with no
// executable path either it is the bare name in the working folder.
std::string chooseLinuxSettingsPath(const SettingsEnvironment& environment);

}  // namespace vistrel
