// ReplacingOutput: the partial file is named after the output, with the
// process number and a counter, in the output's own folder, so that putting
// it in place is a rename within one file system: the old file is replaced
// whole or not at all.
#include "tools/convert/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "system/utf8_file_stream.h"

#if defined(_WIN32)
#include <windows.h>

#include <process.h>
#include <atomic>

#include "system/utf8_conversion.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vistrel::convert {
namespace {

// The partial file an interruption removes; armed only while it exists.
char interruptedPartial[4096];
volatile std::sig_atomic_t partialArmed = 0;

void arm(const std::string& path) {
  partialArmed = 0;
  if (path.size() >= sizeof interruptedPartial) return;
  std::memcpy(interruptedPartial, path.c_str(), path.size() + 1);
  partialArmed = 1;
}

void disarm() { partialArmed = 0; }

#if defined(_WIN32)
std::wstring widened(const std::string& utf8) { return utf8ToWideText(utf8); }

std::atomic<bool> interruptRequested{false};

// Runs on a thread of its own: the frame loop sees the request, abandons
// the output and ends the program.
BOOL WINAPI onConsoleEvent(DWORD) {
  interruptRequested = true;
  return TRUE;
}

int processNumber() { return _getpid(); }

// 0 when the file was made, else the system's code.
unsigned long createNew(const std::string& path, const std::string&) {
  const HANDLE file =
      CreateFileW(widened(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return 0;
}

bool alreadyExists(unsigned long code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }

void installInterruptHandling() {
  static bool installed = false;
  if (!installed) SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  installed = true;
}

unsigned long replaceWith(const std::string& partial, const std::string& target) {
  return MoveFileExW(widened(partial).c_str(), widened(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : GetLastError();
}
#else
void onSignal(int signalNumber) {
  if (partialArmed != 0) unlink(interruptedPartial);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

int processNumber() { return static_cast<int>(getpid()); }

// The new file takes the permissions of the file it will replace, so that
// a private recording stays private.
unsigned long createNew(const std::string& path, const std::string& target) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) return static_cast<unsigned long>(errno);
  struct stat old {};
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(file, old.st_mode & 07777);
  close(file);
  return 0;
}

bool alreadyExists(unsigned long code) { return code == EEXIST; }

void installInterruptHandling() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

unsigned long replaceWith(const std::string& partial, const std::string& target) {
  // The new file's bytes reach the disk before its name does.
  const int file = open(partial.c_str(), O_RDONLY | O_CLOEXEC);
  if (file >= 0) {
    fsync(file);
    close(file);
  }
  return rename(partial.c_str(), target.c_str()) == 0 ? 0 : static_cast<unsigned long>(errno);
}
#endif

}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
#if defined(_WIN32)
  auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file = CreateFileW(widened(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return identify(first, a) && identify(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
#else
  struct stat a {
  }, b{};
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
#endif
}

bool conversionInterrupted() {
#if defined(_WIN32)
  return interruptRequested;
#else
  return false;
#endif
}

ReplacingOutput::ReplacingOutput(const std::string& path) : target(path) {}

ReplacingOutput::~ReplacingOutput() { abandon(); }

std::string ReplacingOutput::create() {
  installInterruptHandling();
  for (int attempt = 0; attempt < 100; ++attempt) {
    partial =
        target + "." + std::to_string(processNumber()) + (attempt > 0 ? "-" + std::to_string(attempt) : "") + ".part";
    const unsigned long code = createNew(partial, target);
    if (code == 0) {
      created = true;
      arm(partial);
      return {};
    }
    if (!alreadyExists(code)) return systemErrorText(static_cast<std::uint32_t>(code));
  }
  return "no new file could be made beside it";
}

std::string ReplacingOutput::commit() {
  if (!created) return "it was never written";
  const unsigned long code = replaceWith(partial, target);
  if (code != 0) {
    abandon();
    return systemErrorText(static_cast<std::uint32_t>(code));
  }
  disarm();
  created = false;
  return {};
}

void ReplacingOutput::abandon() {
  if (!created) return;
  disarm();
  removeFileUtf8(partial.c_str());
  created = false;
}

}  // namespace vistrel::convert
