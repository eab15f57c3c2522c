// openFileUtf8 for systems whose file names are bytes: a UTF-8 path already
// is the name, so it goes to std::fopen unchanged. A writer's exclusive
// hold on its file is a flock lock, taken before the file is emptied.
#include "system/utf8_file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vistrel {

std::FILE* openFileUtf8(const char* utf8Path, const char* mode) {
  if (utf8Path == nullptr || mode == nullptr) return nullptr;
  return std::fopen(utf8Path, mode);
}

bool removeFileUtf8(const char* utf8Path) { return utf8Path != nullptr && std::remove(utf8Path) == 0; }

std::FILE* openFileForWritingUtf8(const char* utf8Path, std::string* reason) {
  const auto fail = [reason](const std::string& why) -> std::FILE* {
    if (reason != nullptr) *reason = why;
    return nullptr;
  };
  if (utf8Path == nullptr) return fail(openFailureText(EINVAL));
  // Not truncated yet: a file another writer holds must keep its bytes.
  const int descriptor = ::open(utf8Path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) return fail(openFailureText(static_cast<std::uint32_t>(errno)));
  const auto failClosing = [&](const std::string& why) {
    ::close(descriptor);
    return fail(why);
  };
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    // A held lock reads as a busy file, as the capture stream's writer
    // reports it, rather than as "Resource temporarily unavailable".
    return failClosing(openFailureText(static_cast<std::uint32_t>(errno == EWOULDBLOCK ? EBUSY : errno)));
  }
  // Devices (a terminal, /dev/full) have nothing to empty.
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || (S_ISREG(status.st_mode) && ::ftruncate(descriptor, 0) != 0)) {
    return failClosing(openFailureText(static_cast<std::uint32_t>(errno)));
  }
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr) return failClosing(openFailureText(static_cast<std::uint32_t>(errno)));
  return file;
}

std::string openFailureText(std::uint32_t code) {
  if (code == EBUSY) return "another program is using it (" + systemErrorText(code) + ")";
  return systemErrorText(code);
}

std::string systemErrorText(std::uint32_t code) {
  const char* text = code <= 0x7FFFFFFF ? std::strerror(static_cast<int>(code)) : nullptr;
  if (text == nullptr || *text == 0 || std::strncmp(text, "Unknown error", 13) == 0) {
    return "system code " + std::to_string(code);
  }
  return text;
}

}  // namespace vistrel
