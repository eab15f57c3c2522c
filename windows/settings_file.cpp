// The settings file through the ANSI profile-string functions.
#include "windows/settings_file.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <new>

#include "recording/ini_settings_file.h"

namespace vistrel {

namespace {

// More than any number worth keeping; a longer value reads as its start.
constexpr std::size_t MaxNumberBytes = 63;

}  // namespace

// GetPrivateProfileInt wraps numbers beyond 32 bits, so the text is read and
// parsed here, as every settings reader parses it.
int SettingsFile::readInt(const char* key, int fallback) const {
  const std::string text = readText(key, "", MaxNumberBytes);
  return text.empty() ? fallback : parseProfileInt(text);
}

std::string SettingsFile::readText(const char* key, const char* fallback, std::size_t maxBytes) const {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[maxBytes + 1]);
  if (!buffer) return fallback;
  const DWORD length = GetPrivateProfileStringA(SettingsSection, key, fallback, buffer.get(),
                                                static_cast<DWORD>(maxBytes + 1), path_.c_str());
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
