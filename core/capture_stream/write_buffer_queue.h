// The buffer circulation shared by the platform file writers: buffers fill in
// order, each full buffer is submitted at the next file offset, and a buffer
// comes back for refilling once its write is seen to complete. The platform
// supplies only the system calls, as a System type with:
//
//   struct Control;                                 per-buffer system record
//   bool prepare(Control&);                         once per new buffer
//   void release(Control&);                         before the buffer is freed
//   WriteOutcome submit(WriteBuffer<Control>&);     Running, Done or Failed
//   WriteOutcome check(WriteBuffer<Control>&, bool wait);
//                                                   Running, Done, Aborted or Failed
//
// Header-only so that each platform file instantiates it with its own calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "capture_stream/async_file_writer.h"
#include "capture_stream/byte_sink.h"

namespace vistrel {

enum class WriteState {
  Running,  // in flight
  Done,     // stored
  Aborted,  // cancelled by the system; to be submitted again
  Failed,   // not stored (see error)
};

struct WriteOutcome {
  WriteState state = WriteState::Done;
  WriteError error = WriteError::None;
  std::uint32_t systemCode = 0;
  // Bytes of the buffer that were not stored, when Failed; -1 means all.
  std::int64_t bytesLost = -1;
};

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

template <typename Control>
struct WriteBuffer {
  std::unique_ptr<unsigned char, FreeDeleter> block;  // as allocated
  unsigned char* data = nullptr;                      // block rounded up to WriteBufferAlignment
  std::int32_t used = 0;
  std::int32_t capacity = 0;
  std::uint64_t fileOffset = 0;  // set when the buffer is submitted
  Control control{};
};

template <typename System>
class WriteBufferQueue {
 public:
  using Buffer = WriteBuffer<typename System::Control>;
  using BufferPointer = std::unique_ptr<Buffer>;

  explicit WriteBufferQueue(System& system) : system(system) {}
  ~WriteBufferQueue() {
    for (auto& buffer : freeBuffers) system.release(buffer->control);
    for (auto& buffer : pendingBuffers) system.release(buffer->control);
  }
  WriteBufferQueue(const WriteBufferQueue&) = delete;
  WriteBufferQueue& operator=(const WriteBufferQueue&) = delete;

  // Makes the initial buffers; false when memory or system records ran out.
  bool start() {
    for (int i = 0; i < InitialWriteBuffers; ++i) {
      BufferPointer buffer = makeBuffer();
      if (!buffer) return false;
      freeBuffers.push_back(std::move(buffer));
    }
    return true;
  }

  std::int32_t write(const void* bytes, std::int32_t length) {
    if (length < 1 || bytes == nullptr) return 0;
    const auto* source = static_cast<const unsigned char*>(bytes);
    std::int32_t accepted = 0;
    while (accepted < length) {
      if (freeBuffers.empty()) reclaimOldest();
      if (freeBuffers.empty() && pendingBuffers.size() >= static_cast<std::size_t>(MaxWritesInFlight)) {
        waitForOldest(WaitFor::OneBuffer);
      }
      if (freeBuffers.empty()) {
        BufferPointer buffer = makeBuffer();
        if (!buffer) {
          // Nothing can hold the rest: it is lost, but the file keeps its
          // layout so that what follows lands at its own offset.
          const std::int32_t rest = length - accepted;
          failures.record(WriteError::OutOfMemory, 0, position, static_cast<std::uint64_t>(rest));
          position += static_cast<std::uint64_t>(rest);
          return length;
        }
        freeBuffers.push_back(std::move(buffer));
      }
      Buffer& buffer = *freeBuffers.front();
      const std::int32_t count = std::min(length - accepted, buffer.capacity - buffer.used);
      std::memcpy(buffer.data + buffer.used, source + accepted, static_cast<std::size_t>(count));
      buffer.used += count;
      accepted += count;
      if (buffer.used == buffer.capacity) submitFirstFree();
    }
    return accepted;
  }

  void drain() {
    if (!freeBuffers.empty() && freeBuffers.front()->used > 0) submitFirstFree();
    waitForOldest(WaitFor::All);
  }

  SinkHealth health(bool open) const { return failures.health(open); }
  std::uint64_t nextOffset() const { return position; }
  std::int32_t heldBytes() const { return freeBuffers.empty() ? 0 : freeBuffers.front()->used; }
  int writesInFlight() const { return static_cast<int>(pendingBuffers.size()); }

 private:
  enum class WaitFor { OneBuffer, All };

  BufferPointer makeBuffer() {
    auto buffer = std::make_unique<Buffer>();
    buffer->block.reset(static_cast<unsigned char*>(std::malloc(WriteBufferBytes + WriteBufferAlignment - 1)));
    if (!buffer->block) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(buffer->block.get());
    const std::uintptr_t aligned = (address + WriteBufferAlignment - 1) & ~(std::uintptr_t{WriteBufferAlignment} - 1);
    buffer->data = buffer->block.get() + (aligned - address);
    buffer->capacity = WriteBufferBytes;
    if (!system.prepare(buffer->control)) return nullptr;
    return buffer;
  }

  // The first free buffer gets the next offset and goes to the system; when
  // its write is not in flight it stays first, emptied, for refilling.
  void submitFirstFree() {
    Buffer& buffer = *freeBuffers.front();
    buffer.fileOffset = position;
    position += static_cast<std::uint64_t>(buffer.used);
    if (submit(buffer)) {
      pendingBuffers.push_back(std::move(freeBuffers.front()));
      freeBuffers.pop_front();
    }
  }

  // Submits again at the stored offset a buffer taken off the pending list.
  void resubmit(BufferPointer buffer) {
    if (submit(*buffer)) {
      pendingBuffers.push_back(std::move(buffer));
    } else {
      freeBuffers.push_back(std::move(buffer));
    }
  }

  // True when the write is in flight; otherwise the buffer is emptied.
  bool submit(Buffer& buffer) {
    const WriteOutcome outcome = system.submit(buffer);
    if (outcome.state == WriteState::Running) return true;
    settle(buffer, outcome);
    return false;
  }

  void settle(Buffer& buffer, const WriteOutcome& outcome) {
    if (outcome.state == WriteState::Failed) {
      const std::int64_t lost = outcome.bytesLost < 0 ? buffer.used : outcome.bytesLost;
      failures.record(outcome.error, outcome.systemCode, buffer.fileOffset, static_cast<std::uint64_t>(lost));
    }
    buffer.used = 0;
  }

  // Looks at the oldest write without waiting: a finished one frees its
  // buffer, an aborted one is submitted again; anything else stays.
  void reclaimOldest() {
    if (pendingBuffers.empty()) return;
    const WriteOutcome outcome = system.check(*pendingBuffers.front(), false);
    if (outcome.state == WriteState::Done) {
      BufferPointer buffer = takeOldest();
      settle(*buffer, outcome);
      freeBuffers.push_back(std::move(buffer));
    } else if (outcome.state == WriteState::Aborted) {
      resubmit(takeOldest());
    }
  }

  void waitForOldest(WaitFor scope) {
    while (!pendingBuffers.empty()) {
      BufferPointer buffer = takeOldest();
      const WriteOutcome outcome = system.check(*buffer, true);
      if (outcome.state == WriteState::Aborted) {
        resubmit(std::move(buffer));
        continue;
      }
      settle(*buffer, outcome);
      freeBuffers.push_back(std::move(buffer));
      if (scope == WaitFor::OneBuffer) return;
    }
  }

  BufferPointer takeOldest() {
    BufferPointer buffer = std::move(pendingBuffers.front());
    pendingBuffers.pop_front();
    return buffer;
  }

  System& system;
  std::deque<BufferPointer> freeBuffers;     // the first one is being filled
  std::deque<BufferPointer> pendingBuffers;  // in flight, oldest first
  std::uint64_t position = 0;
  FailureLog failures;
};

}  // namespace vistrel
