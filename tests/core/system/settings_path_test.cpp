// Where the settings file is looked for: beside the program first, then the
// user's folder, and what is left when neither can be had.
#include "system/settings_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

// Runs chooseSettingsPath without touching a disk. Probe hands it two callbacks: one answers from
// a list of files that open, the other gives a fixed user folder or refuses. Both note what they
// were asked, so a test can check the questions as well as the chosen path. The callbacks hold the
// Probe's address, so the Probe must outlive the SettingsProbes it made.
struct Probe {
  std::vector<std::string> existing;  // files that open
  bool appDataReadable = true;
  std::vector<std::string> opened;  // paths asked about, in order
  int appDataQueries = 0;

  SettingsProbes probes() {
    SettingsProbes result;
    result.fileOpens = [this](const std::string& path) {
      opened.push_back(path);
      // The comparison is exact, so a path spelled with other case or separators counts as
      // missing.
      for (const std::string& file : existing) {
        if (file == path) return true;
      }
      return false;
    };
    result.readAppDataFolder = [this](std::string& folder) {
      ++appDataQueries;
      if (!appDataReadable) return false;
      folder = "C:\\users\\me\\AppData\\Roaming";
      return true;
    };
    return result;
  }
};

TEST(SettingsPath, AFileBesideTheProgramWinsWithoutAskingForTheUserFolder) {
  Probe probe;
  // Both places hold a file, so only the order of preference can decide.
  probe.existing = {"Z:\\tools\\vistrel\\vistrel.ini", "C:\\users\\me\\AppData\\Roaming\\vistrel.ini"};
  EXPECT_EQ(chooseSettingsPath("Z:\\tools\\vistrel\\vistrel.exe", probe.probes()), "Z:\\tools\\vistrel\\vistrel.ini");
  EXPECT_EQ(probe.appDataQueries, 0);
}

TEST(SettingsPath, WithoutOneTheUserFolderIsUsedEvenWhenItHoldsNoFileYet) {
  Probe probe;
  EXPECT_EQ(chooseSettingsPath("Z:\\tools\\vistrel\\vistrel.exe", probe.probes()),
            "C:\\users\\me\\AppData\\Roaming\\vistrel.ini");
  // One question only: the path in the user's folder is returned without asking whether it opens.
  EXPECT_EQ(probe.opened, std::vector<std::string>{"Z:\\tools\\vistrel\\vistrel.ini"});
}

TEST(SettingsPath, AnUnreadableUserFolderLeavesTheProgramsFolder) {
  Probe probe;
  probe.appDataReadable = false;
  EXPECT_EQ(chooseSettingsPath("Z:\\tools\\vistrel\\vistrel.exe", probe.probes()), "Z:\\tools\\vistrel\\vistrel.ini");
}

TEST(SettingsPath, AProgramPathWithoutAFolderIsNotProbed) {
  // In the second name nothing stands before the backslash, which counts as having no folder.
  for (const char* program : {"vistrel.exe", "\\vistrel.exe", ""}) {
    SCOPED_TRACE(program);
    Probe probe;
    EXPECT_EQ(chooseSettingsPath(program, probe.probes()), "C:\\users\\me\\AppData\\Roaming\\vistrel.ini");
    EXPECT_TRUE(probe.opened.empty());
    probe.appDataReadable = false;
    EXPECT_EQ(chooseSettingsPath(program, probe.probes()), "vistrel.ini");
  }
}

TEST(SettingsPath, OnlyBackslashesSeparateTheFolder) {
  Probe probe;
  probe.appDataReadable = false;
  // The last backslash stands before "c/vistrel.exe", so that whole piece is the file name and
  // gets replaced.
  EXPECT_EQ(chooseSettingsPath("Z:\\a/b\\c/vistrel.exe", probe.probes()), "Z:\\a/b\\vistrel.ini");
}

}  // namespace
}  // namespace vistrel
