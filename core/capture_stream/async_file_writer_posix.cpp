// The file writer on POSIX systems: POSIX AIO writes at explicit offsets
// (aio_write), completion polled with aio_error on the oldest write and waited
// for with aio_suspend. It serves the native builds, where the encoder, its
// tests, benchmarks and tools run.
#include <aio.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "capture_stream/async_file_writer.h"
#include "capture_stream/write_buffer_queue.h"

namespace vistrel {

namespace {

// The one place where errno values become WriteError.
WriteError translateErrno(int code) {
  switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return WriteError::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return WriteError::AccessDenied;
    case EIO:
      return WriteError::DeviceError;
    case ENOMEM:
      return WriteError::OutOfMemory;
    default:
      return WriteError::Other;
  }
}

WriteOutcome failedWith(int code, std::int64_t bytesLost = -1) {
  return WriteOutcome{WriteState::Failed, translateErrno(code), static_cast<std::uint32_t>(code), bytesLost};
}

class AioSystem {
 public:
  // glibc's aiocb ends in a zero-length array, which may not be a member of
  // another struct in standard C++; each buffer's request lives on its own.
  struct Control {
    std::unique_ptr<aiocb> request;
  };
  using Buffer = WriteBuffer<Control>;

  explicit AioSystem(int file) : file(file) {}

  bool prepare(Control& control) {
    control.request.reset(new (std::nothrow) aiocb);
    return control.request != nullptr;
  }
  void release(Control&) {}

  WriteOutcome submit(Buffer& buffer) {
    aiocb& request = *buffer.control.request;
    std::memset(&request, 0, sizeof request);
    request.aio_fildes = file;
    request.aio_buf = buffer.data;
    request.aio_nbytes = static_cast<std::size_t>(buffer.used);
    request.aio_offset = static_cast<off_t>(buffer.fileOffset);
    request.aio_sigevent.sigev_notify = SIGEV_NONE;
    if (aio_write(&request) == 0) return WriteOutcome{WriteState::Running};
    // The system may refuse to queue more requests for the moment; the bytes
    // are not lost for that, they are written at once instead.
    if (errno == EAGAIN || errno == ENOSYS) return writeNow(buffer, 0);
    return failedWith(errno);
  }

  WriteOutcome check(Buffer& buffer, bool wait) {
    aiocb& request = *buffer.control.request;
    int status = aio_error(&request);
    while (wait && status == EINPROGRESS) {
      const aiocb* requests[] = {&request};
      aio_suspend(requests, 1, nullptr);
      status = aio_error(&request);
    }
    if (status == EINPROGRESS) return WriteOutcome{WriteState::Running};
    const ssize_t written = aio_return(&request);
    if (status == ECANCELED) return WriteOutcome{WriteState::Aborted};
    if (status != 0) return failedWith(status);
    // A short write leaves the rest to be written; doing so synchronously
    // either stores it or tells why it cannot be stored.
    if (written < buffer.used) return writeNow(buffer, static_cast<std::int32_t>(written));
    return WriteOutcome{WriteState::Done};
  }

 private:
  WriteOutcome writeNow(Buffer& buffer, std::int32_t done) {
    while (done < buffer.used) {
      const ssize_t written = pwrite(file, buffer.data + done, static_cast<std::size_t>(buffer.used - done),
                                     static_cast<off_t>(buffer.fileOffset + static_cast<std::uint64_t>(done)));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return failedWith(written < 0 ? errno : ENOSPC, buffer.used - done);
      done += static_cast<std::int32_t>(written);
    }
    return WriteOutcome{WriteState::Done};
  }

  int file;
};

// Empties a regular file; devices (a terminal, /dev/full) have nothing to
// empty.
bool emptyIfRegular(int file) {
  struct stat status;
  if (::fstat(file, &status) != 0) return false;
  return !S_ISREG(status.st_mode) || ::ftruncate(file, 0) == 0;
}

// Creates or empties the file as its only writer of this program (an
// exclusive flock lock, which every writer here takes). The lock comes before
// the emptying, so a file another writer holds keeps its bytes; that case
// reads as EBUSY.
int openAsOnlyWriter(const std::string& path) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0) return -1;
  if (::flock(file, LOCK_EX | LOCK_NB) != 0 || !emptyIfRegular(file)) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(file);
    errno = error;
    return -1;
  }
  return file;
}

}  // namespace

class AsyncFileWriter::Implementation {
 public:
  explicit Implementation(const std::string& path)
      : file(openAsOnlyWriter(path)),
        openError(file < 0 ? static_cast<std::uint32_t>(errno) : 0),
        system(file),
        queue(system) {
    if (file >= 0 && !queue.start()) closeFile();
  }
  ~Implementation() {
    if (file < 0) return;
    queue.drain();
    closeFile();
  }

  bool isOpen() const { return file >= 0; }
  void closeFile() {
    ::close(file);
    file = -1;
  }

  int file;
  std::uint32_t openError;
  AioSystem system;
  WriteBufferQueue<AioSystem> queue;
};

std::unique_ptr<AsyncFileWriter> AsyncFileWriter::open(const std::string& path) {
  return std::make_unique<AsyncFileWriter>(std::make_unique<Implementation>(path));
}

AsyncFileWriter::AsyncFileWriter(std::unique_ptr<Implementation> implementation)
    : implementation(std::move(implementation)) {}

AsyncFileWriter::~AsyncFileWriter() = default;

std::int32_t AsyncFileWriter::write(const void* bytes, std::int32_t length) {
  if (!implementation->isOpen()) return 0;
  return implementation->queue.write(bytes, length);
}

void AsyncFileWriter::drain() {
  if (implementation->isOpen()) implementation->queue.drain();
}

void AsyncFileWriter::flush() {
  if (implementation->isOpen()) implementation->queue.flush();
}

void AsyncFileWriter::poll() {
  if (implementation->isOpen()) implementation->queue.poll();
}

SinkHealth AsyncFileWriter::health() const { return implementation->queue.health(implementation->isOpen()); }

std::int64_t AsyncFileWriter::storedSize() const {
  struct stat status;
  if (!implementation->isOpen() || fstat(implementation->file, &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}
std::uint64_t AsyncFileWriter::position() const { return implementation->queue.nextOffset(); }
std::int32_t AsyncFileWriter::heldBytes() const { return implementation->queue.heldBytes(); }
int AsyncFileWriter::writesInFlight() const { return implementation->queue.writesInFlight(); }
bool AsyncFileWriter::buffered() const { return true; }
std::uint32_t AsyncFileWriter::openError() const { return implementation->openError; }

}  // namespace vistrel
