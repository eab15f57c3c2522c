// Opening C file streams from UTF-8 paths, the one way every reader and
// writer of files in the program does it. Portable: the Windows build opens
// through the wide-character functions, other systems take the bytes as they
// are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

// Creates or empties the file at utf8Path and opens it for binary writing as
// its only writer: while the stream is open nobody else may write the file,
// and a file another writer holds is refused before anything of it is
// emptied. On Windows no other handle with write access may exist (readers
// may share it); elsewhere the stream holds an exclusive advisory lock, which
// every writer of this program takes. Null when the file cannot be had; then
// *reason (when given) says why in a phrase for people, from the system's
// own text where there is one. The caller closes the stream with
// std::fclose, which also lets go of the file. A file another writer holds
// reads as the system's code for a busy file (EBUSY; ERROR_SHARING_VIOLATION
// on Windows).
std::FILE* openFileForWritingUtf8(const char* utf8Path, std::string* reason);

// The system's own words for an error code (errno here, GetLastError on
// Windows), without a final full stop: "No space left on device". A code the
// system has no text for reads "system code N".
std::string systemErrorText(std::uint32_t code);

// Why a file could not be opened for writing, for people: the system's
// words, led by a plain phrase when the reason is that another writer holds
// the file ("another program is using it (Sharing violation)").
std::string openFailureText(std::uint32_t code);

}  // namespace vistrel
