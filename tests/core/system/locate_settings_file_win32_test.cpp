// The Windows search for the settings file under Wine: beside this program
// when a file is there, else in the application-data folder the shell names.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "system/settings_path.h"

namespace vistrel {
namespace {

std::string besideProgram() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string program(path, length);
  return program.substr(0, program.rfind('\\')) + "\\vistrel.ini";
}

TEST(LocateSettingsFile, TakesTheFileBesideTheProgramElseTheApplicationDataFolder) {
  const std::string beside = besideProgram();
  DeleteFileA(beside.c_str());
  char appData[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData), S_OK);
  EXPECT_EQ(locateSettingsFile(), std::string(appData) + "\\vistrel.ini");

  HANDLE file = CreateFileA(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(locateSettingsFile(), beside);
  DeleteFileA(beside.c_str());
}

}  // namespace
}  // namespace vistrel
