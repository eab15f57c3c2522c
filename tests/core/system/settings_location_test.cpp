// Where the native program keeps its settings: beside the executable when a
// file is there, else in the XDG configuration folder, else under the home
// folder's .config.
#include "system/settings_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

// Tests the choice of settings path without touching the disk or the real environment. Each case
// describes an executable path, two variables and the files that exist; the test passes them in a
// SettingsEnvironment whose fileOpens callback answers from the case's list. The callback also
// records what it is asked, which shows that the choice looks for no file except the one beside
// the program.
struct Case {
  const char* what;
  std::string executable;
  const char* xdg;
  const char* home;
  std::vector<std::string> existing;
  std::string expected;
};

// Trailing slashes are trimmed before the rest is added, so "/home/me/cfg//" gives
// "/home/me/cfg/vistrel/..." and a home of "/" gives "/.config/...". With no usable folder, the
// path beside the program is returned even though no file is there.
TEST(LinuxSettingsPath, ChoosesTheFileBesideTheProgramThenXdgThenHome) {
  const Case cases[] = {
      {"a file beside the program wins",
       "/opt/vistrel/vistrel",
       "/home/me/cfg",
       "/home/me",
       {"/opt/vistrel/vistrel.ini", "/home/me/cfg/vistrel/vistrel.ini"},
       "/opt/vistrel/vistrel.ini"},
      {"XDG_CONFIG_HOME without a file yet",
       "/opt/vistrel/vistrel",
       "/home/me/cfg",
       "/home/me",
       {},
       "/home/me/cfg/vistrel/vistrel.ini"},
      {"XDG_CONFIG_HOME's trailing slashes",
       "/usr/bin/vistrel",
       "/home/me/cfg//",
       "/home/me",
       {},
       "/home/me/cfg/vistrel/vistrel.ini"},
      {"XDG_CONFIG_HOME unset", "/usr/bin/vistrel", nullptr, "/home/me", {}, "/home/me/.config/vistrel/vistrel.ini"},
      {"XDG_CONFIG_HOME empty", "/usr/bin/vistrel", "", "/home/me", {}, "/home/me/.config/vistrel/vistrel.ini"},
      {"a relative XDG_CONFIG_HOME is ignored",
       "/usr/bin/vistrel",
       "cfg",
       "/home/me/",
       {},
       "/home/me/.config/vistrel/vistrel.ini"},
      {"the root as home", "/usr/bin/vistrel", nullptr, "/", {}, "/.config/vistrel/vistrel.ini"},
      {"no home: beside the program", "/opt/v/vistrel", nullptr, nullptr, {}, "/opt/v/vistrel.ini"},
      {"a relative home counts as none", "/opt/v/vistrel", nullptr, "me", {}, "/opt/v/vistrel.ini"},
      {"nothing known: the bare name", "", nullptr, nullptr, {}, "vistrel.ini"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The check on these paths also covers the empty executable: rfind finds nothing, npos + 1
    // wraps to 0, and the expected path is the bare "vistrel.ini".
    std::vector<std::string> probed;
    SettingsEnvironment environment;
    environment.executablePath = test.executable;
    environment.xdgConfigHome = test.xdg;
    environment.home = test.home;
    environment.fileOpens = [&](const std::string& path) {
      probed.push_back(path);
      for (const std::string& file : test.existing) {
        if (file == path) return true;
      }
      return false;
    };
    EXPECT_EQ(chooseLinuxSettingsPath(environment), test.expected);
    // Only the file beside the program is ever looked for.
    for (const std::string& path : probed)
      EXPECT_EQ(path, test.executable.substr(0, test.executable.rfind('/') + 1) + "vistrel.ini");
  }
}

}  // namespace
}  // namespace vistrel
