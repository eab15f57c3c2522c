// The settings file's search on the native systems, from the executable's
// path (/proc/self/exe), $XDG_CONFIG_HOME and the home folder.
#include "system/settings_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace vistrel {

namespace {

std::string executablePath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return std::string();
  return std::string(path, static_cast<std::size_t>(length));
}

const char* homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr ? entry->pw_dir : nullptr;
}

}  // namespace

std::string locateSettingsFile() {
  SettingsEnvironment environment;
  environment.executablePath = executablePath();
  environment.xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
  environment.home = homeFolder();
  environment.fileOpens = [](const std::string& path) { return std::ifstream(path).is_open(); };
  return chooseLinuxSettingsPath(environment);
}

}  // namespace vistrel
