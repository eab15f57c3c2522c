// The settings file through the ANSI profile-string functions.
#include "windows/settings_file.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <new>

namespace vistrel {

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

}  // namespace vistrel
