// Opening C file streams from UTF-8 paths, the one way every reader and
// writer of files in the program does it. Portable: the Windows build opens
// through the wide-character functions, other systems take the bytes as they
// are.
#pragma once

#include <cstdio>

namespace vistrel {

// std::fopen for a UTF-8 path. On NT-family Windows the path and mode are
// converted strictly to UTF-16 and opened with _wfopen; when the path is not
// valid UTF-8, needs more than 2048 UTF-16 units, or the wide open fails, and
// on older systems, the bytes go to std::fopen unchanged. Null for a null
// path or mode and when the file cannot be opened (errno then tells why); the
// caller owns the stream and closes it with std::fclose.
std::FILE* openFileUtf8(const char* utf8Path, const char* mode);

// std::remove for a UTF-8 path, converted as openFileUtf8 converts it. True
// when the file is gone.
bool removeFileUtf8(const char* utf8Path);

}  // namespace vistrel
