/*
 * Keeps settings as key=value lines in one section of a text file and caches nothing: lookups and
 * writes read the file afresh and search its lines for the key. A write changes or adds the key's
 * line in memory, writes the whole list to a second file and renames that over the first. Other
 * sections, comments and unknown keys therefore survive, and a failed write leaves the old file in
 * place.
 */
#include "recording/ini_settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "system/utf8_file_stream.h"

namespace vistrel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text, std::size_t begin, std::size_t end) {
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Folds only A to Z, so other bytes, UTF-8 included, must match exactly whatever the locale.
bool sameName(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The file's lines without their line ends; false when it cannot be read
// (a missing file is empty).
bool readLines(const std::string& path, std::vector<std::string>& lines, bool& crlf) {
  lines.clear();
  crlf = false;
  std::FILE* file = openFileUtf8(path.c_str(), "rb");
  // Treating a missing file as empty lets the first write create it; other failures must stop a
  // write, which would otherwise replace settings it never saw.
  if (!file) return errno == ENOENT;
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // "a\nb" and "a\nb\n" both give two lines: a last line needs no line end, and a final one adds
    // no empty line.
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    // One CR LF is enough to set crlf, and a write then ends every line that way.
    if (end > start && text[end - 1] == '\r') {
      --end;
      crlf = true;
    }
    lines.push_back(text.substr(start, end - start));
    start = next;
  }
  return true;
}

// The section's name when line is a section header.
bool sectionHeader(const std::string& line, std::string* name) {
  std::size_t begin = 0;
  while (begin < line.size() && isBlank(line[begin])) ++begin;
  if (begin == line.size() || line[begin] != '[') return false;
  const std::size_t close = line.find(']', begin + 1);
  *name = trimmed(line, begin + 1, close == std::string::npos ? line.size() : close);
  return true;
}

// The key of a "key=value" line, and where its value begins.
bool keyLine(const std::string& line, std::string* key, std::size_t* valueStart) {
  // Splits at the first '=', so a value may contain more of them: "a=b=c" has the key "a" and the
  // value "b=c".
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  *key = trimmed(line, 0, equals);
  *valueStart = equals + 1;
  return true;
}

// Positions are indexes into the list of lines; sectionEnd means something only with sectionFound,
// and keyLine only with keyFound.
struct KeyPlace {
  bool sectionFound = false;
  std::size_t sectionEnd = 0;  // the line after the section's last non-blank line
  bool keyFound = false;
  std::size_t keyLine = 0;
};

KeyPlace locate(const std::vector<std::string>& lines, const char* key) {
  KeyPlace place;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (sectionHeader(lines[i], &name)) {
      // Only the first section of this name counts; a later one with the same name is skipped.
      inSection = !place.sectionFound && sameName(name, SettingsSection);
      if (inSection) {
        place.sectionFound = true;
        place.sectionEnd = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    // Blank lines do not move the end, so a new key joins the others: with the header at 0, a key
    // at 1, a blank at 2 and the next header at 3, sectionEnd is 2.
    if (!trimmed(lines[i], 0, lines[i].size()).empty()) place.sectionEnd = i + 1;
    std::string lineKey;
    std::size_t valueStart;
    // The first of duplicate keys wins, but the scan goes on because sectionEnd is still needed.
    if (!place.keyFound && keyLine(lines[i], &lineKey, &valueStart) && sameName(lineKey, key)) {
      place.keyFound = true;
      place.keyLine = i;
    }
  }
  return place;
}

std::string unquoted(std::string value) {
  // The size test keeps a lone quote from counting as both ends of a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

// Reads as far as the digits go: " -0x1Fz" gives 1 * 16 + 15 = 31, negated to -31, and text
// without digits gives 0.
int parseProfileInt(const std::string& value) {
  std::size_t i = 0;
  while (i < value.size() && (isBlank(value[i]) || value[i] == '\r' || value[i] == '\n')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  unsigned base = 10;
  if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Held just beyond int's range, which is all that the result needs.
  constexpr std::uint64_t Beyond = std::uint64_t{1} << 32;
  std::uint64_t number = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    if (digit >= base) break;
    // Holding the number at 2^32 after every digit keeps the next multiplication by at most 16
    // well inside 64 bits.
    number = std::min(number * base + digit, Beyond);
  }
  constexpr std::uint64_t Largest = std::numeric_limits<int>::max();
  // A magnitude of 2147483648 already exceeds Largest and so yields int's minimum, which is its
  // exact value; smaller ones can be negated as int.
  if (negative) return number > Largest ? std::numeric_limits<int>::min() : -static_cast<int>(number);
  return number > Largest ? std::numeric_limits<int>::max() : static_cast<int>(number);
}

bool IniSettingsFile::find(const char* key, std::string* value) const {
  std::vector<std::string> lines;
  bool crlf;
  if (!readLines(path_, lines, crlf)) return false;
  const KeyPlace place = locate(lines, key);
  if (!place.keyFound) return false;
  const std::string& line = lines[place.keyLine];
  std::string lineKey;
  std::size_t valueStart = 0;
  keyLine(line, &lineKey, &valueStart);
  *value = unquoted(trimmed(line, valueStart, line.size()));
  return true;
}

int IniSettingsFile::readInt(const char* key, int fallback) const {
  std::string value;
  // An empty value counts as absent here, whereas readText returns it as empty text.
  if (!find(key, &value) || value.empty()) return fallback;
  return parseProfileInt(value);
}

std::string IniSettingsFile::readText(const char* key, const char* fallback, std::size_t maxBytes) const {
  std::string value;
  if (!find(key, &value)) value = fallback;
  // The limit is in bytes and applies to the fallback too.
  if (value.size() > maxBytes) value.resize(maxBytes);
  return value;
}

bool IniSettingsFile::writeInt(const char* key, int value) const {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return writeText(key, text);
}

bool IniSettingsFile::writeText(const char* key, const std::string& value) const {
  // A value the file already holds costs no write, so that an unchanged
  // setting in a file that cannot be written is not reported as lost.
  std::string stored;
  // stored is already trimmed and unquoted, so a line holding "abc" in quotes matches abc and
  // stays as written.
  if (find(key, &stored) && stored == value) return true;
  std::vector<std::string> lines;
  bool crlf;
  if (!readLines(path_, lines, crlf)) return false;
  const std::filesystem::path target = std::filesystem::u8path(path_);
  std::error_code error;
  if (std::filesystem::exists(target, error)) {
    // A file marked read-only stays as it is even for a user who could
    // write it anyway, as the read-only attribute does on Windows; opening
    // for update tests the rest (another owner, an immutable file).
    constexpr auto writeBits = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                               std::filesystem::perms::others_write;
    if ((std::filesystem::status(target, error).permissions() & writeBits) == std::filesystem::perms::none)
      return false;
    // Renaming over a file needs rights to its directory, not to the file, so this asks the file
    // itself; "r+b" neither creates nor truncates it.
    std::FILE* probe = openFileUtf8(path_.c_str(), "r+b");
    if (!probe) return false;
    std::fclose(probe);
  } else if (target.has_parent_path()) {
    // A failure here is not tested, since opening the temporary file below then fails as well.
    std::filesystem::create_directories(target.parent_path(), error);
  }

  const KeyPlace place = locate(lines, key);
  const std::string line = std::string(key) + "=" + value;
  if (place.keyFound) {
    // Replaces the whole line, including the key's old spelling and any quotes or blanks around
    // the value.
    lines[place.keyLine] = line;
  } else if (place.sectionFound) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.sectionEnd), line);
  } else {
    lines.push_back(std::string("[") + SettingsSection + "]");
    lines.push_back(line);
  }

  // Lies in the same directory as the target, so the rename stays within one file system.
  const std::string temporary = path_ + ".new";
  std::FILE* file = openFileUtf8(temporary.c_str(), "wb");
  if (!file) return false;
  const char* end = crlf ? "\r\n" : "\n";
  bool written = true;
  for (const std::string& each : lines) {
    // Failures are collected rather than returned at once, so that the file is still closed and
    // the temporary removed.
    written &= std::fwrite(each.data(), 1, each.size(), file) == each.size();
    written &= std::fputs(end, file) >= 0;
  }
  written &= std::fflush(file) == 0;
  // Closing can report a late write error, so its result must be known before the rename replaces
  // the old file.
  written &= std::fclose(file) == 0;
  if (written) std::filesystem::rename(std::filesystem::u8path(temporary), target, error);
  if (!written || error) {
    std::filesystem::remove(std::filesystem::u8path(temporary), error);
    return false;
  }
  return true;
}

}  // namespace vistrel
