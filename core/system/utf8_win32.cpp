// The UTF-8 layer over the Windows API: the UTF-8 test, the strict and
// fallback conversions, and the wrappers that pick the wide or the ANSI
// function (the dialogs' wrappers live in windows/support/utf8_dialogs.h).
#include "system/utf8_win32.h"

#include <algorithm>
#include <new>

#include "system/utf8_conversion.h"
#include "system/wide_path_buffer.h"
#include "system/windows_family.h"

namespace vistrel {

namespace {

// Length of the current directory buffer of the wide path, in units.
constexpr DWORD CurrentDirectoryUnits = 2048;

// Number of continuation bytes that follow a lead byte, or -1 when the byte
// cannot begin a multi-byte sequence.
int continuationCount(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF7) return 3;
  return -1;
}

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

bool needsWideApi(const char* text) {
  if (text == nullptr) return false;
  bool sawSequence = false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  while (*bytes != 0) {
    if (*bytes < 0x80) {
      ++bytes;
      continue;
    }
    const int count = continuationCount(*bytes);
    if (count < 0) return false;
    // The terminator is not a continuation byte, so a truncated sequence
    // stops here without reading past the string.
    for (int i = 1; i <= count; ++i) {
      if (!isContinuation(bytes[i])) return false;
    }
    bytes += count + 1;
    sawSequence = true;
  }
  return sawSequence;
}

bool WidePathBuffer::convert(const char* text) {
  heap_.reset();
  const int units = strictUtf8Units(text);
  if (units <= 0) return false;
  wchar_t* destination = local_;
  if (units >= HeapThreshold) {
    heap_.reset(new (std::nothrow) wchar_t[units]);
    if (!heap_) return false;
    destination = heap_.get();
  }
  if (strictUtf8ToWide(text, destination, units) > 0) return true;
  heap_.reset();
  return false;
}

std::unique_ptr<wchar_t[]> toWide(const char* text, int* capacityUnits, int minimumUnits) {
  if (text == nullptr) return nullptr;
  const int byteCount = lstrlenA(text) + 1;
  const int strictUnits = strictUtf8Units(text);
  // Room for whichever is larger, so that the ANSI fallback (at most one unit
  // per byte) fits as well, plus 256 bytes of slack.
  const int capacity = std::max({byteCount, strictUnits, minimumUnits}) + 256 / sizeof(wchar_t);
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[capacity]);
  if (!wide) return nullptr;
  wide[0] = 0;
  if (byteCount > 1 && strictUtf8ToWide(text, wide.get(), capacity) <= 0) {
    wide[0] = 0;
    // A failed conversion leaves the buffer's contents undefined.
    if (ansiToWide(text, wide.get(), capacity) <= 0) wide[0] = 0;
  }
  if (capacityUnits != nullptr) *capacityUnits = capacity;
  return wide;
}

std::wstring toWideString(const char* text) {
  const std::unique_ptr<wchar_t[]> wide = toWide(text);
  return wide ? std::wstring(wide.get()) : std::wstring();
}

bool getCurrentDirectoryUtf8(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  if (isNtFamily() && size > 1) {
    wchar_t wide[CurrentDirectoryUnits];
    const DWORD length = GetCurrentDirectoryW(CurrentDirectoryUnits, wide);
    if (length > 0 && length < CurrentDirectoryUnits &&
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, buffer, size, nullptr, nullptr) > 0) {
      return true;
    }
  }
  const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  // GetCurrentDirectoryA answers the size it needs, terminator included, when
  // the buffer is too small, and leaves the buffer unspecified.
  if (length > 0 && length < static_cast<DWORD>(size)) return true;
  buffer[0] = 0;
  return false;
}

bool setCurrentDirectoryUtf8(const char* path) {
  if (isNtFamily() && needsWideApi(path)) {
    WidePathBuffer wide;
    if (wide.convert(path)) return SetCurrentDirectoryW(wide.get()) != FALSE;
  }
  return SetCurrentDirectoryA(path) != FALSE;
}

HMODULE loadLibraryUtf8(const char* name) {
  if (isNtFamily() && needsWideApi(name)) {
    WidePathBuffer wide;
    if (wide.convert(name)) {
      if (HMODULE module = LoadLibraryW(wide.get())) return module;
    }
  }
  return LoadLibraryA(name);
}

HANDLE createFileUtf8(const char* path, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                      DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (isNtFamily() && needsWideApi(path)) {
    WidePathBuffer wide;
    if (wide.convert(path)) {
      // A wide call that fails is not tried again with the bytes: read in
      // the ANSI code page they name another file, which a busy or
      // forbidden file would then be silently replaced by.
      return CreateFileW(wide.get(), desiredAccess, shareMode, security, creationDisposition, flagsAndAttributes,
                         templateFile);
    }
  }
  return CreateFileA(path, desiredAccess, shareMode, security, creationDisposition, flagsAndAttributes, templateFile);
}

}  // namespace vistrel
