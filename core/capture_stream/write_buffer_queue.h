// The buffer circulation shared by the platform file writers: buffers fill in
// order, each full buffer is submitted at the next file offset, and a buffer
// comes back for refilling once its write is seen to complete. A flush hands
// a partly filled buffer to the system as well; so that every write still
// starts on a WriteBufferAlignment boundary of the file and of memory, the
// sector it ends in is carried to the head of the next buffer and written
// again with the bytes that follow it (the same bytes, so two writes that
// overlap there agree whichever lands last). The platform supplies only the
// system calls, as a System type with:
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
  // Bytes at the head that an earlier write carried too (a flushed sector).
  std::int32_t repeated = 0;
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
      if (!haveFillingBuffer()) {
        // Nothing can hold the rest: it is lost, but the file keeps its
        // layout so that what follows lands at its own offset.
        const std::int32_t rest = length - accepted;
        failures.record(WriteError::OutOfMemory, 0, position, static_cast<std::uint64_t>(rest));
        position += static_cast<std::uint64_t>(rest);
        return length;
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

  // Submits what the filling buffer holds beyond what was submitted before,
  // then carries its last partial sector to the next buffer.
  void flush() {
    poll();
    if (heldBytes() == 0) return;
    Buffer& filling = *freeBuffers.front();
    const auto tail = static_cast<std::int32_t>(static_cast<std::size_t>(filling.used) % WriteBufferAlignment);
    // Copied first: a write that completes at once empties the buffer.
    std::memcpy(carriedSector, filling.data + filling.used - tail, static_cast<std::size_t>(tail));
    submitFirstFree();
    if (tail == 0 || !haveFillingBuffer()) return;
    Buffer& next = *freeBuffers.front();
    std::memcpy(next.data, carriedSector, static_cast<std::size_t>(tail));
    next.used = next.repeated = tail;
  }

  // Settles every write at the head of the queue that has finished, so that
  // a failed one is counted now rather than when its buffer is next needed.
  void poll() {
    while (!pendingBuffers.empty() && reclaimOldest()) {
    }
  }

  void drain() {
    if (heldBytes() > 0) submitFirstFree();
    waitForOldest(WaitFor::All);
  }

  SinkHealth health(bool open) const { return failures.health(open); }
  std::uint64_t nextOffset() const { return position; }
  std::int32_t heldBytes() const {
    return freeBuffers.empty() ? 0 : freeBuffers.front()->used - freeBuffers.front()->repeated;
  }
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

  // Makes sure that freeBuffers has a first buffer to fill: one whose write
  // has completed, else (with every write allowed in flight) the oldest once
  // waited for, else a new one. False when memory ran out.
  bool haveFillingBuffer() {
    if (freeBuffers.empty()) reclaimOldest();
    if (freeBuffers.empty() && pendingBuffers.size() >= static_cast<std::size_t>(MaxWritesInFlight)) {
      waitForOldest(WaitFor::OneBuffer);
    }
    if (freeBuffers.empty()) {
      BufferPointer buffer = makeBuffer();
      if (!buffer) return false;
      freeBuffers.push_back(std::move(buffer));
    }
    return true;
  }

  // The first free buffer goes to the system, its head at the offset of the
  // bytes it repeats; when its write is not in flight it stays first,
  // emptied, for refilling.
  void submitFirstFree() {
    Buffer& buffer = *freeBuffers.front();
    buffer.fileOffset = position - static_cast<std::uint64_t>(buffer.repeated);
    position += static_cast<std::uint64_t>(buffer.used - buffer.repeated);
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

  // A failure loses the last bytes of the buffer (all of them unless the
  // system stored a part); repeated bytes were counted with the write that
  // carried them first.
  void settle(Buffer& buffer, const WriteOutcome& outcome) {
    if (outcome.state == WriteState::Failed) {
      const std::int64_t unstored =
          outcome.bytesLost < 0 ? buffer.used : std::min<std::int64_t>(outcome.bytesLost, buffer.used);
      const std::int64_t lost = std::min<std::int64_t>(unstored, buffer.used - buffer.repeated);
      failures.record(outcome.error, outcome.systemCode,
                      buffer.fileOffset + static_cast<std::uint64_t>(buffer.used - unstored),
                      static_cast<std::uint64_t>(lost));
    }
    buffer.used = 0;
    buffer.repeated = 0;
  }

  // Looks at the oldest write without waiting: a finished or failed one
  // frees its buffer, an aborted one is submitted again; one still running
  // stays. True when the oldest write was settled.
  bool reclaimOldest() {
    if (pendingBuffers.empty()) return false;
    const WriteOutcome outcome = system.check(*pendingBuffers.front(), false);
    if (outcome.state == WriteState::Done || outcome.state == WriteState::Failed) {
      BufferPointer buffer = takeOldest();
      settle(*buffer, outcome);
      freeBuffers.push_back(std::move(buffer));
      return true;
    }
    if (outcome.state == WriteState::Aborted) resubmit(takeOldest());
    return false;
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
  std::uint64_t position = 0;                // the end of every byte handed to the system
  FailureLog failures;
  unsigned char carriedSector[WriteBufferAlignment];
};

}  // namespace vistrel
