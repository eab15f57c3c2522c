// The save-file chooser's argument rules: the normalised proposed file, its
// folder and name, the file type of the default extension, and the panel
// placeholder that the template's height asks for.
#include "windows/support/save_dialog_rules.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace vistrel {

namespace {

// Dialog units of panel height per placeholder line.
constexpr int UnitsPerPlaceholderLine = 8;

// Byte offsets of the height in the two template layouts, and the marker
// word (the second 16-bit word) of the extended one.
constexpr std::size_t PlainHeightOffset = 16;
constexpr std::size_t ExtendedHeightOffset = 24;
constexpr std::uint16_t ExtendedMarker = 0xFFFF;

std::uint16_t readWord(const unsigned char* bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

bool startsWithDrive(const char* path) { return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'; }

bool containsIgnoringCase(const char* text, const char* part) {
  const std::size_t partLength = std::strlen(part);
  for (const char* at = text; *at != 0; ++at) {
    std::size_t matched = 0;
    while (matched < partLength && at[matched] != 0 &&
           std::tolower(static_cast<unsigned char>(at[matched])) ==
               std::tolower(static_cast<unsigned char>(part[matched]))) {
      ++matched;
    }
    if (matched == partLength) return true;
  }
  return partLength == 0;
}

}  // namespace

void normaliseInitialFile(char* path) {
  for (char* at = path; *at != 0; ++at) {
    if (*at == '/') *at = '\\';
  }
  if (!startsWithDrive(path)) return;
  char* write = path + 2;
  for (const char* read = path + 2; *read != 0; ++read) {
    if (*read == '\\' && write > path + 2 && write[-1] == '\\') continue;
    *write++ = *read;
  }
  *write = 0;
}

ProposedFile splitProposedFile(const char* normalisedPath) {
  const char* lastSeparator = std::strrchr(normalisedPath, '\\');
  if (lastSeparator == nullptr) return {std::string(), normalisedPath};
  return {std::string(normalisedPath, lastSeparator), std::string(lastSeparator + 1)};
}

unsigned fileTypeIndexFor(const char* filter, const char* extension) {
  if (filter == nullptr || extension == nullptr) return 0;
  unsigned index = 1;
  for (const char* description = filter; *description != 0; ++index) {
    const char* pattern = description + std::strlen(description) + 1;
    if (*pattern == 0) break;  // a description without its pattern ends the list
    if (containsIgnoringCase(pattern, extension)) return index;
    description = pattern + std::strlen(pattern) + 1;
  }
  return 0;
}

int dialogTemplateHeight(const void* dialogTemplate, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(dialogTemplate);
  if (bytes == nullptr || size < 4) return -1;
  const std::size_t offset = readWord(bytes, 2) == ExtendedMarker ? ExtendedHeightOffset : PlainHeightOffset;
  if (size < offset + 2) return -1;
  return static_cast<std::int16_t>(readWord(bytes, offset));
}

std::string panelPlaceholderText(int templateHeight) {
  const int lines = templateHeight / UnitsPerPlaceholderLine > 1 ? templateHeight / UnitsPerPlaceholderLine : 1;
  std::string text = ".";
  for (int line = 1; line < lines; ++line) text += "\n.";
  return text;
}

}  // namespace vistrel
