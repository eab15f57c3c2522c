// The settings file through the ANSI profile-string functions, and the
// search for it beside the program and in the user's folder.
#include "windows/settings_file.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <new>

#include "system/settings_path.h"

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

int SettingsFile::readInt(const char* key, int fallback) const {
  return static_cast<int>(GetPrivateProfileIntA(SettingsSection, key, fallback, path_.c_str()));
}

std::string SettingsFile::readText(const char* key, const char* fallback, std::size_t maxBytes) const {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[maxBytes + 1]);
  if (!buffer) return fallback;
  const DWORD length =
      GetPrivateProfileStringA(SettingsSection, key, fallback, buffer.get(), static_cast<DWORD>(maxBytes + 1), path_.c_str());
  return std::string(buffer.get(), length);
}

bool SettingsFile::writeInt(const char* key, int value) const {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WritePrivateProfileStringA(SettingsSection, key, text, path_.c_str()) != FALSE;
}

bool SettingsFile::writeText(const char* key, const std::string& value) const {
  return WritePrivateProfileStringA(SettingsSection, key, value.c_str(), path_.c_str()) != FALSE;
}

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
