// openFileUtf8 for systems whose file names are bytes: a UTF-8 path already
// is the name, so it goes to std::fopen unchanged.
#include "files/utf8_file_stream.h"

namespace vistrel {

std::FILE* openFileUtf8(const char* utf8Path, const char* mode) {
  if (utf8Path == nullptr || mode == nullptr) return nullptr;
  return std::fopen(utf8Path, mode);
}

bool removeFileUtf8(const char* utf8Path) { return utf8Path != nullptr && std::remove(utf8Path) == 0; }

}  // namespace vistrel
