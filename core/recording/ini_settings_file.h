// The settings section in an INI file of its own, read and written with the
// rules of the Windows profile-string functions, so that a vistrel.ini means
// the same to every build: section and key names match without regard to
// ASCII case, the first of repeated keys counts, blanks around names and
// values do not, a value in matching quotes loses them, and lines end in
// LF or CR LF. Portable.
#pragma once

#include <string>

#include "recording/settings_store.h"

namespace vistrel {

// The profile functions' reading of a number: leading blanks, an optional
// sign, then "0x" and hexadecimal digits or decimal digits, up to the first
// other character. No digits read as 0. A number beyond int is held at its
// largest or smallest value rather than wrapped, so that its field's range
// can hold it. Every settings reader takes numbers this way.
int parseProfileInt(const std::string& value);

class IniSettingsFile : public SettingsStore {
 public:
  // path is UTF-8. The file need not exist: it is made, with the folders it
  // lies in, by the first write.
  explicit IniSettingsFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  int readInt(const char* key, int fallback) const override;
  std::string readText(const char* key, const char* fallback, std::size_t maxBytes) const override;
  // Each write replaces the file as a whole through a new file beside it, so
  // that a crash leaves the old settings or the new ones. A file that is
  // there but read-only (no write permission for anyone) or cannot be
  // opened for writing is left alone: false. A value the key already has
  // is not written again (true).
  bool writeInt(const char* key, int value) const override;
  bool writeText(const char* key, const std::string& value) const override;

 private:
  // True with *value set when the key is in the section.
  bool find(const char* key, std::string* value) const;

  std::string path_;
};

}  // namespace vistrel
