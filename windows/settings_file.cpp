// The settings file through the ANSI profile-string functions, and the
// search for it beside the program and in the user's folder.
#include "windows/settings_file.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <new>

#include "recording/settings_path.h"

namespace vistrel {

namespace {

constexpr char Section[] = "vistrel";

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
  return static_cast<int>(GetPrivateProfileIntA(Section, key, fallback, path_.c_str()));
}

std::string SettingsFile::readText(const char* key, const char* fallback, std::size_t maxBytes) const {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[maxBytes + 1]);
  if (!buffer) return fallback;
  const DWORD length =
      GetPrivateProfileStringA(Section, key, fallback, buffer.get(), static_cast<DWORD>(maxBytes + 1), path_.c_str());
  return std::string(buffer.get(), length);
}

void SettingsFile::writeInt(const char* key, int value) const {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileStringA(Section, key, text, path_.c_str());
}

void SettingsFile::writeText(const char* key, const std::string& value) const {
  WritePrivateProfileStringA(Section, key, value.c_str(), path_.c_str());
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

void readRecordOptions(const SettingsFile& settings, RecordOptions& options) {
  options.prefs = static_cast<std::uint32_t>(settings.readInt(SettingsKey::Prefs, static_cast<int>(options.prefs)));
  options.titlems = settings.readInt(SettingsKey::TitleMs, options.titlems);
  options.stopafter = settings.readInt(SettingsKey::StopAfter, options.stopafter);
  options.title = settings.readText(SettingsKey::Title, options.title.c_str(), RecordOptions::MaxTitleBytes);
}

void saveSettings(const SettingsFile& settings, const WindowPlacement& window, const RecordingRun& run) {
  settings.writeText(SettingsKey::WindowRect, formatWindowPlacement(window));
  settings.writeInt(SettingsKey::MaxFps, run.maxfps);
  settings.writeInt(SettingsKey::Prefs, static_cast<int>(run.options.prefs));
  settings.writeInt(SettingsKey::TitleMs, run.options.titlems);
  settings.writeInt(SettingsKey::GifLoopCount, run.options.gifloopcnt);
  settings.writeInt(SettingsKey::StopAfter, run.options.stopafter);
  settings.writeText(SettingsKey::Title, run.options.title);
}

}  // namespace vistrel
