// openFileUtf8 on Windows. NT-family systems get the path as UTF-16 through
// _wfopen, so names outside the ANSI code page work. The narrow open with the
// UTF-8 bytes stays as the fallback: older systems have no wide open, and a
// path that is not valid UTF-8 is most likely ANSI text already.
#include "files/utf8_file_stream.h"

#include <windows.h>

#include "windows/support/utf8_conversion.h"
#include "windows/support/windows_family.h"

namespace vistrel {
namespace {

// UTF-16 units the converted path may take, terminator included.
constexpr int WidePathUnits = 2048;
// Room for any fopen mode ("wb", "r+b", "rb,ccs=UTF-8" and the like).
constexpr int WideModeUnits = 32;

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

bool removeFileUtf8(const char* utf8Path) {
  if (utf8Path == nullptr) return false;
  if (isNtFamily()) {
    wchar_t widePath[WidePathUnits];
    if (strictUtf8ToWide(utf8Path, widePath, WidePathUnits) > 0 && _wremove(widePath) == 0) return true;
  }
  return std::remove(utf8Path) == 0;
}

}  // namespace vistrel
