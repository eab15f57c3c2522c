// The two file types a recording can be written to, in the order the save
// dialog offers them, and the output a chosen name selects.
#include "recording/recording_files.h"

#include <cstddef>

namespace vistrel {

namespace {

struct FileType {
  const char* label;
  const char* pattern;
  const char* extension;  // with its dot
};

// The base order; the type the last file had moves to the front.
constexpr FileType FileTypes[] = {
    {"GIF files (*.gif)", "*.gif", ".gif"},
    {"Vistrel files (*.vrl)", "*.vrl", ".vrl"},
};
constexpr std::size_t FileTypeCount = sizeof FileTypes / sizeof FileTypes[0];

// A name shorter than this prefers no type.
constexpr std::size_t ShortestPreferringName = 3;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when name is longer than extension and ends in it, ignoring ASCII case.
bool endsInExtension(const std::string& name, const std::string& extension) {
  if (name.size() <= extension.size()) return false;
  const std::size_t start = name.size() - extension.size();
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (lowerAscii(name[start + i]) != lowerAscii(extension[i])) return false;
  }
  return true;
}

std::size_t preferredType(const std::string& lastfn) {
  if (lastfn.size() < ShortestPreferringName) return 0;
  for (std::size_t i = 0; i < FileTypeCount; ++i) {
    if (endsInExtension(lastfn, FileTypes[i].extension)) return i;
  }
  return 0;
}

}  // namespace

FileTypeList buildFileTypeList(const std::string& lastfn) {
  const std::size_t first = preferredType(lastfn);
  FileTypeList list;
  // The preferred type, then those after it, then those before it.
  for (std::size_t step = 0; step < FileTypeCount; ++step) {
    const FileType& type = FileTypes[(first + step) % FileTypeCount];
    list.filter += type.label;
    list.filter += '\0';
    list.filter += type.pattern;
    list.filter += '\0';
  }
  list.filter += '\0';
  list.defaultExtension = FileTypes[first].extension + 1;
  return list;
}

OutputKind outputKindFor(const std::string& path) {
  if (endsInExtension(path, ".gif")) return OutputKind::Gif;
  if (endsInExtension(path, ".vrl")) return OutputKind::Stream;
  return OutputKind::None;
}

}  // namespace vistrel
