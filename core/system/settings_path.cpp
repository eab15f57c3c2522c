// The choice of the settings file from the program's own path.
#include "system/settings_path.h"

namespace vistrel {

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
