// openFileUtf8 on Windows. NT-family systems get the path as UTF-16 through
// _wfopen, so names outside the ANSI code page work. The narrow open with the
// UTF-8 bytes stays as the fallback: older systems have no wide open, and a
// path that is not valid UTF-8 is most likely ANSI text already.
//
// A writer's exclusive hold on its file is the sharing mode of its handle:
// others may read, nobody else may write. The system checks the sharing mode
// before it empties the file, so a refused writer leaves the file intact.
#include "system/utf8_file_stream.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <memory>
#include <new>

#include "system/utf8_conversion.h"
#include "system/windows_family.h"

namespace vistrel {
namespace {

// UTF-16 units the converted path may take, terminator included.
constexpr int WidePathUnits = 2048;
// Room for any fopen mode ("wb", "r+b", "rb,ccs=UTF-8" and the like).
constexpr int WideModeUnits = 32;

// The file created or emptied for writing with no other writer allowed.
// Valid UTF-8 goes to the wide function on NT-family systems, whatever its
// length, and is not tried again in the ANSI code page when that fails: the
// same bytes read as ANSI would name another file.
HANDLE createForWriting(const char* utf8Path) {
  if (isNtFamily()) {
    const int units = strictUtf8Units(utf8Path);
    if (units > 0) {
      std::unique_ptr<wchar_t[]> widePath(new (std::nothrow) wchar_t[static_cast<std::size_t>(units)]);
      if (!widePath) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
      }
      strictUtf8ToWide(utf8Path, widePath.get(), units);
      return CreateFileW(widePath.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    }
  }
  return CreateFileA(utf8Path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::FILE* openFileUtf8(const char* utf8Path, const char* mode) {
  if (utf8Path == nullptr || mode == nullptr) return nullptr;
  if (isNtFamily()) {
    wchar_t widePath[WidePathUnits];
    wchar_t wideMode[WideModeUnits];
    if (strictUtf8ToWide(utf8Path, widePath, WidePathUnits) > 0 &&
        strictUtf8ToWide(mode, wideMode, WideModeUnits) > 0) {
      if (std::FILE* file = _wfopen(widePath, wideMode)) return file;
    }
  }
  return std::fopen(utf8Path, mode);
}

// As when creating, a wide name that fails is final: the same bytes read as
// ANSI would name, and remove, another file.
bool removeFileUtf8(const char* utf8Path) {
  if (utf8Path == nullptr) return false;
  if (isNtFamily()) {
    wchar_t widePath[WidePathUnits];
    if (strictUtf8ToWide(utf8Path, widePath, WidePathUnits) > 0) return _wremove(widePath) == 0;
  }
  return std::remove(utf8Path) == 0;
}

std::FILE* openFileForWritingUtf8(const char* utf8Path, std::string* reason) {
  const auto fail = [reason](DWORD code) -> std::FILE* {
    if (reason != nullptr) *reason = openFailureText(code);
    return nullptr;
  };
  if (utf8Path == nullptr) return fail(ERROR_INVALID_PARAMETER);
  HANDLE handle = createForWriting(utf8Path);
  if (handle == INVALID_HANDLE_VALUE) return fail(GetLastError());
  // From here the C runtime owns the handle: closing the descriptor or the
  // stream closes it.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return fail(ERROR_TOO_MANY_OPEN_FILES);
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) {
    _close(descriptor);
    return fail(ERROR_TOO_MANY_OPEN_FILES);
  }
  return file;
}

std::string openFailureText(std::uint32_t code) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
    return "another program is using it (" + systemErrorText(code) + ")";
  }
  return systemErrorText(code);
}

std::string systemErrorText(std::uint32_t code) {
  wchar_t text[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text / sizeof text[0], nullptr);
  // The system's texts end in a full stop and a line break.
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ' ||
                        text[length - 1] == L'.')) {
    --length;
  }
  if (length == 0) return "system code " + std::to_string(code);
  text[length] = 0;
  char utf8[1536];
  if (wideToUtf8Cut(text, utf8, sizeof utf8) <= 0) return "system code " + std::to_string(code);
  return utf8;
}

}  // namespace vistrel
