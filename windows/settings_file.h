// The settings file read and written only through the system's
// profile-string functions. Windows only.
#pragma once

#include <cstddef>
#include <string>

#include "recording/settings_store.h"
// locateSettingsFile: where the file is looked for.
#include "system/settings_path.h"

namespace vistrel {

class SettingsFile : public SettingsStore {
 public:
  // path goes to the profile functions as it is (ANSI); a bare name would
  // make them use the Windows folder.
  explicit SettingsFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  int readInt(const char* key, int fallback) const override;
  std::string readText(const char* key, const char* fallback, std::size_t maxBytes) const override;
  bool writeInt(const char* key, int value) const override;
  bool writeText(const char* key, const std::string& value) const override;

 private:
  std::string path_;
};

}  // namespace vistrel
