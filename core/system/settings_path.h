// Where the settings file lives on each system: beside the program when a
// file is already there (portable use), otherwise in the user's folder for
// such files. The rules are portable (the probes of the file system, the
// registry and the environment are handed in); locateSettingsFile applies the
// rule of the system the program runs on.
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

// The Windows rule: the settings path for a program at modulePath (a Windows
// path): the program's folder when "vistrel.ini" opens there; else the
// application-data folder when it can be read, even if no file exists there
// yet; else the program's folder again (the file is then created there), or
// the bare name when modulePath has no '\'. The application-data folder is
// asked for only when the file beside the program does not open.
std::string chooseSettingsPath(const std::string& modulePath, const SettingsProbes& probes);

// The native programs' rule: a vistrel.ini beside the executable when one is
// there, else $XDG_CONFIG_HOME/vistrel/vistrel.ini, else
// ~/.config/vistrel/vistrel.ini.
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

// The settings file's path for this program on this system: the Windows rule
// from the program's own path and the per-user application-data folder, or
// the native rule from the executable's path, $XDG_CONFIG_HOME and the home
// folder ($HOME, else the password database's).
std::string locateSettingsFile();

}  // namespace vistrel
