// The file writer on Windows. On NT-family systems the file is opened for
// overlapped I/O and full buffers are written asynchronously at explicit
// offsets, each buffer with its own manual-reset event; older systems have no
// overlapped file writes, so there every write is one synchronous WriteFile
// ("direct mode") and no buffers exist.
#include "capture_stream/async_file_writer.h"

#include <algorithm>

#include "capture_stream/win32_file_calls.h"
#include "capture_stream/write_buffer_queue.h"
#include "system/utf8_win32.h"
#include "system/windows_family.h"

namespace vistrel {

namespace {

// The one place where Win32 error codes become WriteError.
WriteError translateWin32Error(DWORD code) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return WriteError::DiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_LOCK_VIOLATION:
      return WriteError::AccessDenied;
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_CRC:
    case ERROR_NOT_READY:
      return WriteError::DeviceError;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_WORKING_SET_QUOTA:
      return WriteError::OutOfMemory;
    // Codes without a case of their own still reach the log, because failedWith and writeDirect
    // pass the raw code along beside the translated one.
    default:
      return WriteError::Other;
  }
}

// Only the paths that know how much was transferred pass bytesLost; a write refused at submission
// leaves it at -1, meaning no count is given.
WriteOutcome failedWith(DWORD code, std::int64_t bytesLost = -1) {
  return WriteOutcome{WriteState::Failed, translateWin32Error(code), code, bytesLost};
}

class OverlappedSystem {
 public:
  // The system fills in the OVERLAPPED while a write is running, so it must neither move nor be
  // reused until check() or submit() reports an end state. An event per buffer lets a wait end for
  // that one write, where waiting on the shared file handle could not tell several writes apart.
  struct Control {
    OVERLAPPED overlapped;
    HANDLE event;
  };
  using Buffer = WriteBuffer<Control>;

  OverlappedSystem(HANDLE file, const Win32FileCalls& calls) : file(file), calls(calls) {}

  bool prepare(Control& control) {
    // Manual-reset and signalled, so that a buffer never submitted does not
    // look like a write in flight.
    control.event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    return control.event != nullptr;
  }
  void release(Control& control) { CloseHandle(control.event); }

  WriteOutcome submit(Buffer& buffer) {
    OVERLAPPED& overlapped = buffer.control.overlapped;
    overlapped = OVERLAPPED{};
    // The 64-bit offset is split into two 32-bit halves: 0x180080000 becomes Offset 0x80080000 and
    // OffsetHigh 1.
    overlapped.Offset = static_cast<DWORD>(buffer.fileOffset);
    overlapped.OffsetHigh = static_cast<DWORD>(buffer.fileOffset >> 32);
    overlapped.hEvent = buffer.control.event;
    ResetEvent(buffer.control.event);
    DWORD written = 0;
    // Even an overlapped write may finish at once. It is then settled here by its byte count, just
    // as check() settles a later completion.
    if (calls.writeFile(file, buffer.data, static_cast<DWORD>(buffer.used), &written, &overlapped)) {
      return completed(buffer, written);
    }
    const DWORD error = GetLastError();
    // Pending is the normal asynchronous case, not a failure: the system now owns the buffer's
    // data until the write ends.
    if (error == ERROR_IO_PENDING) return WriteOutcome{WriteState::Running};
    return failedWith(error);
  }

  WriteOutcome check(Buffer& buffer, bool wait) {
    DWORD transferred = 0;
    // With wait set, this blocks on the event in the OVERLAPPED until the write ends; otherwise a
    // running write comes back as FALSE with a code sorted out below.
    if (calls.getOverlappedResult(file, &buffer.control.overlapped, &transferred, wait ? TRUE : FALSE)) {
      return completed(buffer, transferred);
    }
    const DWORD error = GetLastError();
    // Wine reports a write still running as pending rather than incomplete.
    if (error == ERROR_IO_INCOMPLETE || error == ERROR_IO_PENDING) return WriteOutcome{WriteState::Running};
    if (error == ERROR_OPERATION_ABORTED) return WriteOutcome{WriteState::Aborted};
    // A write the disk cut short says how much of it was stored.
    return failedWith(
        error, buffer.used - static_cast<std::int64_t>(std::min<DWORD>(transferred, static_cast<DWORD>(buffer.used))));
  }

 private:
  // A write that succeeds but stores too little counts as a full disk. With 524288 bytes used and
  // 200704 transferred, 323584 are reported lost.
  static WriteOutcome completed(const Buffer& buffer, DWORD transferred) {
    if (transferred >= static_cast<DWORD>(buffer.used)) return WriteOutcome{WriteState::Done};
    return failedWith(ERROR_HANDLE_DISK_FULL, buffer.used - static_cast<std::int64_t>(transferred));
  }

  HANDLE file;
  const Win32FileCalls& calls;
};

HANDLE openFile(const std::string& path, bool overlapped) {
  if (overlapped) {
    // CREATE_ALWAYS empties an existing file, and the share mode lets other programs read the
    // recording while it grows but not open it for writing.
    return createFileUtf8(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // Systems without overlapped writes have no wide file functions either.
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

}  // namespace

class AsyncFileWriter::Implementation {
 public:
  Implementation(const std::string& path, const Win32FileCalls& calls)
      : calls(calls),
        overlappedMode(isNtFamily()),
        file(openFile(path, overlappedMode)),
        openError(file == INVALID_HANDLE_VALUE ? GetLastError() : 0),
        system(file, calls),
        queue(system) {
    // If the queue cannot start, the file is closed again and the writer reads as not open, while
    // openError stays 0 because opening itself succeeded.
    if (isOpen() && overlappedMode && !queue.start()) closeFile();
  }
  ~Implementation() {
    if (!isOpen()) return;
    // Writes in flight still use the handle and the buffers, so they must end before the handle is
    // closed; the queue member is destroyed only after this body.
    if (overlappedMode) queue.drain();
    closeFile();
  }

  bool isOpen() const { return file != INVALID_HANDLE_VALUE; }
  void closeFile() {
    CloseHandle(file);
    // Marking the handle invalid makes isOpen() false, which keeps the destructor from closing it
    // a second time.
    file = INVALID_HANDLE_VALUE;
  }

  std::int32_t writeDirect(const void* bytes, std::int32_t length) {
    DWORD written = 0;
    // Without an OVERLAPPED the write goes to the file pointer, which advances by the bytes
    // written; directPosition follows it.
    const BOOL succeeded = calls.writeFile(file, bytes, static_cast<DWORD>(length), &written, nullptr);
    // A call that succeeds yet writes too little leaves no error code, so a full disk is assumed.
    // The code must be fetched before any other system call can replace it.
    const DWORD error = succeeded ? ERROR_HANDLE_DISK_FULL : GetLastError();
    if (written < static_cast<DWORD>(length)) {
      directFailures.record(translateWin32Error(error), error, directPosition + written, length - written);
    }
    directPosition += written;
    return static_cast<std::int32_t>(written);
  }

  // Members are initialised in this order, and it matters: overlappedMode decides how file is
  // opened, openError reads the last error straight after that, and system and queue are built on
  // the results.
  const Win32FileCalls& calls;
  bool overlappedMode;
  HANDLE file;
  DWORD openError;
  OverlappedSystem system;
  WriteBufferQueue<OverlappedSystem> queue;
  std::uint64_t directPosition = 0;
  FailureLog directFailures;
};

const Win32FileCalls& systemFileCalls() {
  // The static table lives until the program ends, as it must, since the writer keeps a reference
  // to it and not a copy.
  static const Win32FileCalls calls{&WriteFile, &GetOverlappedResult};
  return calls;
}

// The caller's table must outlive the writer, whose destructor may still use it to drain the last
// writes.
std::unique_ptr<AsyncFileWriter> openAsyncFileWriter(const std::string& path, const Win32FileCalls& calls) {
  return std::make_unique<AsyncFileWriter>(std::make_unique<AsyncFileWriter::Implementation>(path, calls));
}

std::unique_ptr<AsyncFileWriter> AsyncFileWriter::open(const std::string& path) {
  return openAsyncFileWriter(path, systemFileCalls());
}

AsyncFileWriter::AsyncFileWriter(std::unique_ptr<Implementation> implementation)
    : implementation(std::move(implementation)) {}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// Implementation.
AsyncFileWriter::~AsyncFileWriter() = default;

std::int32_t AsyncFileWriter::write(const void* bytes, std::int32_t length) {
  // The length check also protects the direct path, where a cast to DWORD would turn -1 into
  // 4294967295.
  if (!implementation->isOpen() || length < 1 || bytes == nullptr) return 0;
  if (!implementation->overlappedMode) return implementation->writeDirect(bytes, length);
  return implementation->queue.write(bytes, length);
}

void AsyncFileWriter::drain() {
  if (implementation->isOpen() && implementation->overlappedMode) implementation->queue.drain();
}

void AsyncFileWriter::flush() {
  if (implementation->isOpen() && implementation->overlappedMode) implementation->queue.flush();
}

void AsyncFileWriter::poll() {
  if (implementation->isOpen() && implementation->overlappedMode) implementation->queue.poll();
}

// GetFileSize rather than GetFileSizeEx: direct mode serves systems older
// than the latter.
std::int64_t AsyncFileWriter::storedSize() const {
  if (!implementation->isOpen()) return -1;
  DWORD high = 0;
  // The low half of a valid size can equal INVALID_FILE_SIZE, so only the last error tells the two
  // apart; it is cleared first so that an older code is not mistaken for a failure.
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(implementation->file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return -1;
  // The high half counts units of 4 GiB: high 1 and low 524288 give 4295491584 bytes.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

SinkHealth AsyncFileWriter::health() const {
  const bool open = implementation->isOpen();
  // Each mode keeps its own failure record, and the one for the other mode stays unused for the
  // writer's whole life.
  return implementation->overlappedMode ? implementation->queue.health(open)
                                        : implementation->directFailures.health(open);
}

std::uint64_t AsyncFileWriter::position() const {
  return implementation->overlappedMode ? implementation->queue.nextOffset() : implementation->directPosition;
}

std::int32_t AsyncFileWriter::heldBytes() const { return implementation->queue.heldBytes(); }
int AsyncFileWriter::writesInFlight() const { return implementation->queue.writesInFlight(); }
bool AsyncFileWriter::buffered() const { return implementation->overlappedMode; }
std::uint32_t AsyncFileWriter::openError() const { return implementation->openError; }

}  // namespace vistrel
