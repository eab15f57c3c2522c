// Where this process keeps its settings: chooseLinuxSettingsPath on the
// program's own path, $XDG_CONFIG_HOME and the home folder.
#pragma once

#include <string>

namespace vistrel {

std::string programSettingsPath();

}  // namespace vistrel
