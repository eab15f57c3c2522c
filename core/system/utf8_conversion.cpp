// The whole-text conversions, the strict UTF-8 and ANSI conversions to UTF-16
// and the cut conversion back to UTF-8, shared by the UTF-8 layer, the
// windows and the converter.
#include "system/utf8_conversion.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace vistrel {

namespace {

// Moves a cut position back to the start of a UTF-8 sequence, so that a cut
// string never ends in half a character.
int trimToSequenceStart(const char* text, int length) {
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

std::wstring utf8ToWideText(const std::string& text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
  return wide;
}

std::string wideToUtf8Text(const wchar_t* text) {
  if (text == nullptr) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), bytes, nullptr, nullptr);
  converted.resize(static_cast<std::size_t>(bytes) - 1);
  return converted;
}

int strictUtf8Units(const char* text) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
}

int strictUtf8ToWide(const char* text, wchar_t* destination, int capacity) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, destination, capacity);
}

int ansiToWide(const char* text, wchar_t* destination, int capacity) {
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, destination, capacity);
}

int copyUtf8Cut(const char* text, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return -1;
  const std::size_t length = std::strlen(text);
  int kept = static_cast<int>(length);
  if (length > static_cast<std::size_t>(size - 1)) kept = trimToSequenceStart(text, size - 1);
  std::memmove(buffer, text, kept);
  buffer[kept] = 0;
  return kept;
}

int wideToUtf8Cut(const wchar_t* text, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return -1;
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    buffer[0] = 0;
    return -1;
  }
  if (needed <= size) {
    WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, size, nullptr, nullptr);
    return needed - 1;
  }
  // WideCharToMultiByte fails outright on a short buffer, so the whole text
  // is converted aside and cut from there.
  std::unique_ptr<char[]> whole(new (std::nothrow) char[needed]);
  if (!whole) {
    buffer[0] = 0;
    return -1;
  }
  WideCharToMultiByte(CP_UTF8, 0, text, -1, whole.get(), needed, nullptr, nullptr);
  return copyUtf8Cut(whole.get(), buffer, size);
}

}  // namespace vistrel
