// The settings file's search on Windows: beside the program, then in the
// per-user application-data folder that the registry names. The path goes to
// the ANSI profile functions, so it is read through the ANSI calls.
#include "system/settings_path.h"

#include <windows.h>

namespace vistrel {

namespace {

// GetModuleFileName's buffer, and the registry value's.
constexpr DWORD ModulePathBytes = 2048;
constexpr DWORD AppDataBytes = 1024;

bool fileOpensForReading(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool readAppDataFolder(std::string& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  // One byte more than the value may fill, so the text always ends.
  char value[AppDataBytes + 1] = {};
  DWORD size = AppDataBytes;
  DWORD type = 0;
  const LONG result = RegQueryValueExA(key, "AppData", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return false;
  folder = value;
  return true;
}

}  // namespace

std::string locateSettingsFile() {
  char modulePath[ModulePathBytes] = {};
  const DWORD length = GetModuleFileNameA(nullptr, modulePath, ModulePathBytes);
  // A path cut to the buffer is still searched for its folder.
  const std::string program(modulePath, length < ModulePathBytes ? length : ModulePathBytes - 1);
  SettingsProbes probes;
  probes.fileOpens = fileOpensForReading;
  probes.readAppDataFolder = readAppDataFolder;
  return chooseSettingsPath(program, probes);
}

}  // namespace vistrel
