// Opening the GIF output file from a UTF-8 path.
#pragma once

#include <cstdio>

namespace vistrel {

// Opens path (UTF-8) for binary writing, created or truncated. On NT-family
// Windows the path is opened as wide characters, falling back to the bytes
// themselves; elsewhere it is passed on as it is. Null when it cannot be
// opened.
std::FILE* openGifFile(const char* utf8Path);

}  // namespace vistrel
