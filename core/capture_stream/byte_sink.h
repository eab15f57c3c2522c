// Where a capture stream's bytes go: an append-only sink that remembers the
// first write that failed instead of losing it silently.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace vistrel {

// Why a write failed, translated from the system's own code in one place per
// platform.
enum class WriteError {
  None,
  DiskFull,
  AccessDenied,
  DeviceError,
  OutOfMemory,
  Other,
};

struct WriteFailure {
  WriteError error = WriteError::None;
  // The system's own code (errno, or GetLastError on Windows).
  std::uint32_t systemCode = 0;
  // Where the first byte of this write that was not stored should have
  // landed (a write cut short by a full disk stored the bytes before it).
  std::uint64_t fileOffset = 0;
};

// No byte has been lost (SinkHealth::intactBytes).
constexpr std::uint64_t NoBytesLost = std::numeric_limits<std::uint64_t>::max();

// What a sink knows about its own health. A sink keeps writing what it can
// after a failure: later bytes still land at their own offsets.
struct SinkHealth {
  bool open = false;
  // The first failed write; error is None while every write has succeeded.
  WriteFailure firstFailure;
  // Total bytes accepted by write but never stored.
  std::uint64_t bytesLost = 0;
  // Every byte before this offset that was accepted was also stored, as far
  // as the writes seen to complete tell; NoBytesLost while nothing was lost.
  std::uint64_t intactBytes = NoBytesLost;

  bool intact() const { return open && firstFailure.error == WriteError::None && bytesLost == 0; }
};

// An append-only byte sink, without locks: calls must never overlap, though
// they may come from different threads in turn.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Appends length bytes after everything written before; answers how many
  // were accepted (0 when the sink is not open, bytes is absent or
  // length < 1). Accepted bytes may still be lost later; health() says so.
  virtual std::int32_t write(const void* bytes, std::int32_t length) = 0;
  // Stores everything accepted so far and waits until it is stored (or has
  // failed), so that health() is final for those bytes.
  virtual void drain() = 0;
  // Hands everything accepted so far to the system without waiting for the
  // disk, so that the bytes survive the end of this process however it
  // comes; later bytes still follow at their own offsets. Also looks at the
  // writes in flight, as poll() does.
  virtual void flush() {}
  // Looks, without waiting, at the writes in flight, so that health()
  // reports one that has failed.
  virtual void poll() {}
  virtual SinkHealth health() const = 0;
  // The size of what the sink holds (the file's length on disk), or -1 when
  // it cannot tell. Exact once drain() has returned.
  virtual std::int64_t storedSize() const { return -1; }

 protected:
  ByteSink() = default;
};

// Keeps the first failure and the count of bytes lost; sinks embed one.
class FailureLog {
 public:
  // bytes were lost from fileOffset on.
  void record(WriteError error, std::uint32_t systemCode, std::uint64_t fileOffset, std::uint64_t bytes) {
    if (firstFailure.error == WriteError::None) firstFailure = WriteFailure{error, systemCode, fileOffset};
    bytesLost += bytes;
    if (fileOffset < intactBytes) intactBytes = fileOffset;
  }

  SinkHealth health(bool open) const { return SinkHealth{open, firstFailure, bytesLost, intactBytes}; }

 private:
  WriteFailure firstFailure;
  std::uint64_t bytesLost = 0;
  std::uint64_t intactBytes = NoBytesLost;
};

// A sentence for people: "the disk is full (system code 28) at offset 1048576;
// 524288 bytes lost".
std::string describeSinkHealth(const SinkHealth& health);
// The reason alone: "the disk is full (system code 28)".
std::string describeWriteFailure(const WriteFailure& failure);

}  // namespace vistrel
