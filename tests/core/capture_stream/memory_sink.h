// In-memory byte sinks for tests: one that records everything (and can be
// told to lose the bytes after a given count, as a full disk does), one
// whose writes complete only when looked at, and one whose writes wait for
// the test.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "capture_stream/byte_sink.h"

namespace vistrel::testing {

class RecordingSink final : public ByteSink {
 public:
  // bytes must outlive the sink; so that tests can look after the writer is
  // gone. failAfter < 0 never fails.
  explicit RecordingSink(std::vector<unsigned char>& bytes, std::int64_t failAfter = -1)
      : bytes(bytes), failAfter(failAfter) {}

  std::int32_t write(const void* data, std::int32_t length) override {
    if (length < 1) return 0;
    const auto* source = static_cast<const unsigned char*>(data);
    for (std::int32_t i = 0; i < length; ++i) {
      if (failAfter >= 0 && position >= static_cast<std::uint64_t>(failAfter)) {
        failures.record(WriteError::DiskFull, 28, position, 1);
      } else {
        bytes.push_back(source[i]);
      }
      ++position;
    }
    ++writes;
    stored.store(bytes.size());
    return length;
  }
  void drain() override { ++drains; }
  SinkHealth health() const override { return failures.health(true); }
  std::int64_t storedSize() const override { return static_cast<std::int64_t>(bytes.size()); }

  int writes = 0;
  int drains = 0;
  // Bytes kept so far, for a test to look at while the writer's worker
  // may be writing.
  std::atomic<std::size_t> stored{0};

 private:
  std::vector<unsigned char>& bytes;
  std::int64_t failAfter;
  std::uint64_t position = 0;
  FailureLog failures;
};

// A sink whose writes complete only when looked at (poll or drain), as
// asynchronous writes do; bytes past failAfter are lost then, as a full disk
// loses them.
class InFlightSink final : public ByteSink {
 public:
  InFlightSink(std::vector<unsigned char>& bytes, std::int64_t failAfter) : bytes(bytes), failAfter(failAfter) {}

  std::int32_t write(const void* data, std::int32_t length) override {
    if (length < 1) return 0;
    const auto* source = static_cast<const unsigned char*>(data);
    running.insert(running.end(), source, source + length);
    return length;
  }
  void flush() override { ++flushes; }
  void poll() override { settle(); }
  void drain() override { settle(); }
  SinkHealth health() const override { return failures.health(true); }
  std::int64_t storedSize() const override { return static_cast<std::int64_t>(bytes.size()); }

  // Groups handed to the system, for a test to wait on while the writer's
  // worker writes.
  std::atomic<int> flushes{0};

 private:
  void settle() {
    for (const unsigned char byte : running) {
      if (position >= static_cast<std::uint64_t>(failAfter)) {
        failures.record(WriteError::DiskFull, 28, position, 1);
      } else {
        bytes.push_back(byte);
      }
      ++position;
    }
    running.clear();
  }

  std::vector<unsigned char>& bytes;
  std::int64_t failAfter;
  std::vector<unsigned char> running;
  std::uint64_t position = 0;
  FailureLog failures;
};

// A sink whose writes wait until the test opens it, as a disk that does not
// keep up makes them wait.
class GatedSink final : public ByteSink {
 public:
  explicit GatedSink(std::vector<unsigned char>& bytes) : recording(bytes) {}
  std::int32_t write(const void* data, std::int32_t length) override {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return open; });
    return recording.write(data, length);
  }
  void drain() override {}
  SinkHealth health() const override { return recording.health(); }
  void openGate() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }

 private:
  RecordingSink recording;
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
};

}  // namespace vistrel::testing
