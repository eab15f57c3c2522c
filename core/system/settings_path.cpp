// The choice of the settings file from the program's own path, on Windows
// and on the native systems.
#include "system/settings_path.h"

namespace vistrel {

namespace {

std::string withoutTrailingSlashes(std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::string chooseLinuxSettingsPath(const SettingsEnvironment& environment) {
  std::string besideProgram;
  const std::size_t slash = environment.executablePath.rfind('/');
  if (slash != std::string::npos) {
    besideProgram = environment.executablePath.substr(0, slash + 1) + SettingsFileName;
    if (environment.fileOpens && environment.fileOpens(besideProgram)) return besideProgram;
  }
  const std::string xdg = environment.xdgConfigHome != nullptr ? environment.xdgConfigHome : "";
  if (!xdg.empty() && xdg.front() == '/') return withoutTrailingSlashes(xdg) + "/vistrel/" + SettingsFileName;
  const std::string home = environment.home != nullptr ? environment.home : "";
  if (!home.empty() && home.front() == '/') {
    return withoutTrailingSlashes(home) + "/.config/vistrel/" + SettingsFileName;
  }
  if (!besideProgram.empty()) return besideProgram;
  return SettingsFileName;
}

std::string chooseSettingsPath(const std::string& modulePath, const SettingsProbes& probes) {
  std::string path = SettingsFileName;
  const std::size_t separator = modulePath.rfind('\\');
  if (separator != std::string::npos && separator > 0) {
    path = modulePath.substr(0, separator) + "\\" + SettingsFileName;
    if (probes.fileOpens && probes.fileOpens(path)) return path;
  }
  std::string folder;
  if (probes.readAppDataFolder && probes.readAppDataFolder(folder)) path = folder + "\\" + SettingsFileName;
  return path;
}

}  // namespace vistrel
