// The file sink under the capture stream: it collects bytes in large aligned
// buffers and hands each full buffer to the system as an asynchronous write
// at an explicit file offset, so that the capture thread rarely waits for the
// disk. One implementation per platform (Win32 overlapped writes, POSIX AIO)
// behind this one class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture_stream/byte_sink.h"

namespace vistrel {

// Capacity of each write buffer.
constexpr std::int32_t WriteBufferBytes = 0x80000;
// Buffers made when the file is opened.
constexpr int InitialWriteBuffers = 16;
// Most writes in flight before write() waits for the oldest.
constexpr int MaxWritesInFlight = 16;
// Buffer data starts on this boundary (what unbuffered I/O needs).
constexpr std::size_t WriteBufferAlignment = 4096;

// Offsets are assigned when a buffer is submitted, so writes may complete in
// any order and the file still receives the bytes in the order they were
// written. A write the system aborts is submitted again at its own offset;
// one that fails is counted in health() and the bytes after it still land at
// their own offsets. Completion is observed by polling the oldest writes
// (when no buffer is free, and in flush() and poll()) and by waiting in
// drain(). Every write starts at a multiple of WriteBufferAlignment in the
// file, from data aligned as much: flush() submits a partly filled buffer
// and writes its last partial sector again at the head of the next write.
// Calls must not overlap.
//
// On Windows systems outside the NT family (see isNtFamily) the writer has no
// buffers and every write() is one synchronous write ("direct mode").
class AsyncFileWriter final : public ByteSink {
 public:
  class Implementation;

  // Creates or truncates the file at path (UTF-8). Always answers a writer;
  // health().open says whether the file opened.
  static std::unique_ptr<AsyncFileWriter> open(const std::string& path);

  explicit AsyncFileWriter(std::unique_ptr<Implementation> implementation);
  // Writes out the partly filled buffer, waits for every write in flight and
  // closes the file, whose length is the number of bytes written.
  ~AsyncFileWriter() override;

  std::int32_t write(const void* bytes, std::int32_t length) override;
  // Submits the partly filled buffer and waits for every write in flight.
  void drain() override;
  // Submits the partly filled buffer without waiting (nothing in direct
  // mode, where nothing is held).
  void flush() override;
  void poll() override;
  SinkHealth health() const override;
  // The file's length as the system reports it.
  std::int64_t storedSize() const override;
  // Why the file did not open: the system's code (errno, or GetLastError on
  // Windows); 0 when it opened or nothing more is known.
  std::uint32_t openError() const;

  // The end of the bytes handed to the system so far: where the bytes after
  // them land.
  std::uint64_t position() const;
  // Bytes accepted but not yet submitted to the system.
  std::int32_t heldBytes() const;
  // Writes submitted and not yet seen to complete.
  int writesInFlight() const;
  // False in direct mode.
  bool buffered() const;

 private:
  std::unique_ptr<Implementation> implementation;
};

}  // namespace vistrel
