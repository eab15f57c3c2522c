// openGifFile on Windows: NT-family systems get the path as UTF-16 through
// the wide-character open; if the path is not valid UTF-8, is too long, or
// the wide open fails, and on older systems, the UTF-8 bytes go to the narrow
// open as they are.
#include <windows.h>

#include <cstdio>

#include "gif/gif_file.h"
#include "winsupport/windows_family.h"

namespace vistrel {
namespace {

// Wide characters the converted path may take, terminator included.
constexpr int WidePathCapacity = 2048;

}  // namespace

std::FILE* openGifFile(const char* utf8Path) {
  if (isNtFamily()) {
    wchar_t widePath[WidePathCapacity];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, widePath, WidePathCapacity) > 0) {
      if (std::FILE* file = _wfopen(widePath, L"wb")) return file;
    }
  }
  return std::fopen(utf8Path, "wb");
}

}  // namespace vistrel
