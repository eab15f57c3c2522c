// The native search for the settings file, on the real environment and the
// real path of this program.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "system/settings_path.h"

namespace vistrel {
namespace {

// Runs locateSettingsFile against the real process: its environment variables, the password
// database and the folder its executable lies in. The fixture saves XDG_CONFIG_HOME and HOME when
// it is constructed, the tests change them freely, and TearDown puts them back. An unset variable
// is kept apart from an empty one throughout, as an empty optional or a null pointer.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void setVariable(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

class LocateSettingsFile : public ::testing::Test {
 protected:
  // Removes the settings file whichever test ran, since one left beside the program would win over
  // the folders the other tests expect.
  void TearDown() override {
    setVariable("XDG_CONFIG_HOME", xdg_ ? xdg_->c_str() : nullptr);
    setVariable("HOME", home_ ? home_->c_str() : nullptr);
    std::remove(besideProgram().c_str());
  }

  static std::string besideProgram() {
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1) + "vistrel.ini";
  }

 private:
  std::optional<std::string> xdg_ = variable("XDG_CONFIG_HOME");
  std::optional<std::string> home_ = variable("HOME");
};

TEST_F(LocateSettingsFile, ReadsXdgConfigHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/cfg", "/srv/me", "/srv/cfg/vistrel/vistrel.ini"},
      {nullptr, "/srv/me/", "/srv/me/.config/vistrel/vistrel.ini"},
      {"relative", "/srv/me", "/srv/me/.config/vistrel/vistrel.ini"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.expected);
    setVariable("XDG_CONFIG_HOME", test.xdg);
    setVariable("HOME", test.home);
    EXPECT_EQ(locateSettingsFile(), test.expected);
  }
}

TEST_F(LocateSettingsFile, WithoutHomeTakesThePasswordDatabasesHome) {
  const passwd* entry = getpwuid(getuid());
  // The expected path is the folder plus "/.config/...", which for "/" would begin with two
  // slashes, so such an entry is skipped.
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/' || std::string(entry->pw_dir) == "/") {
    GTEST_SKIP() << "no home folder of its own in the password database";
  }
  setVariable("XDG_CONFIG_HOME", nullptr);
  setVariable("HOME", nullptr);
  EXPECT_EQ(locateSettingsFile(), std::string(entry->pw_dir) + "/.config/vistrel/vistrel.ini");
}

TEST_F(LocateSettingsFile, AFileBesideTheProgramWins) {
  setVariable("XDG_CONFIG_HOME", "/srv/cfg");
  const std::string beside = besideProgram();
  ASSERT_FALSE(beside.empty());
  // Shows that the path is not chosen before the file exists, so the later match is due to the
  // file.
  EXPECT_NE(locateSettingsFile(), beside);
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // search.
  std::ofstream(beside) << "[Vistrel]\n";
  EXPECT_EQ(locateSettingsFile(), beside);
}

}  // namespace
}  // namespace vistrel
