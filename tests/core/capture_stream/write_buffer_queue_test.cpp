// The buffer circulation under both file writers, on a disk in memory: where
// each write lands, that flushed bytes reach the system without changing the
// file, and how a disk that fills part way through a write is counted.
#include "capture_stream/write_buffer_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace vistrel {
namespace {

struct Submission {
  std::uint64_t offset;
  std::int32_t length;
  std::uintptr_t address;
};

// Stores each write when it is submitted, up to diskLimit bytes of file, and
// tells the outcome when the write is checked (or at once, when
// completeAtOnce), as a system whose writes finish in the background does.
class MemoryDiskSystem {
 public:
  struct Control {};
  using Buffer = WriteBuffer<Control>;

  bool prepare(Control&) { return true; }
  void release(Control&) {}

  WriteOutcome submit(Buffer& buffer) {
    submissions.push_back({buffer.fileOffset, buffer.used, reinterpret_cast<std::uintptr_t>(buffer.data)});
    WriteOutcome outcome;
    const std::uint64_t end = buffer.fileOffset + static_cast<std::uint64_t>(buffer.used);
    const std::uint64_t stored = std::min(end, diskLimit);
    if (stored > buffer.fileOffset) {
      if (disk.size() < stored) disk.resize(stored);
      std::copy(buffer.data, buffer.data + (stored - buffer.fileOffset), disk.begin() + buffer.fileOffset);
    }
    if (stored < end) {
      outcome = WriteOutcome{WriteState::Failed, WriteError::DiskFull, 28,
                             static_cast<std::int64_t>(end - std::max(stored, buffer.fileOffset))};
    }
    if (completeAtOnce) return outcome;
    outcomes[&buffer] = outcome;
    return WriteOutcome{WriteState::Running};
  }

  WriteOutcome check(Buffer& buffer, bool) {
    const WriteOutcome outcome = outcomes[&buffer];
    outcomes.erase(&buffer);
    return outcome;
  }

  std::vector<Submission> submissions;
  std::vector<unsigned char> disk;
  std::uint64_t diskLimit = std::numeric_limits<std::uint64_t>::max();
  bool completeAtOnce = false;

 private:
  std::map<const Buffer*, WriteOutcome> outcomes;
};

std::vector<unsigned char> pattern(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
  return bytes;
}

// Uneven pieces, some crossing buffers, most of them flushed: every write
// starts on an aligned offset from aligned memory, every flush leaves the
// disk holding exactly what was written so far, and the file comes out as
// it would without flushes.
TEST(WriteBufferQueueFlush, FlushedBytesReachTheDiskAlignedAndTheFileStaysTheSame) {
  for (const bool completeAtOnce : {false, true}) {
    SCOPED_TRACE(completeAtOnce ? "writes complete at once" : "writes complete when checked");
    const std::vector<unsigned char> bytes = pattern(12 * WriteBufferBytes + 777, 5);
    MemoryDiskSystem system;
    system.completeAtOnce = completeAtOnce;
    WriteBufferQueue<MemoryDiskSystem> queue(system);
    ASSERT_TRUE(queue.start());
    std::mt19937 random(6);
    std::size_t done = 0;
    int flushes = 0;
    while (done < bytes.size()) {
      const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1 + random() % 300000);
      queue.write(bytes.data() + done, static_cast<std::int32_t>(piece));
      done += piece;
      if (random() % 3 != 0) {
        queue.flush();
        ++flushes;
        EXPECT_EQ(queue.heldBytes(), 0);
        EXPECT_EQ(queue.nextOffset(), done);
        ASSERT_EQ(system.disk.size(), done);
        ASSERT_TRUE(std::equal(system.disk.begin(), system.disk.end(), bytes.begin())) << "after " << done;
      }
    }
    queue.drain();
    EXPECT_GT(flushes, InitialWriteBuffers);
    EXPECT_EQ(system.disk, bytes);
    EXPECT_TRUE(queue.health(true).intact());
    for (const Submission& submission : system.submissions) {
      EXPECT_EQ(submission.offset % WriteBufferAlignment, 0u) << submission.offset;
      EXPECT_EQ(submission.address % WriteBufferAlignment, 0u) << submission.offset;
    }
  }
}

// A flush ends in a partial sector, which the next write starts with again.
TEST(WriteBufferQueueFlush, APartialLastSectorIsWrittenAgainNotSkipped) {
  const std::vector<unsigned char> bytes = pattern(20000, 7);
  MemoryDiskSystem system;
  WriteBufferQueue<MemoryDiskSystem> queue(system);
  ASSERT_TRUE(queue.start());
  const struct {
    std::int32_t length;
    bool flush;
  } steps[] = {{5000, true}, {100, true}, {0, true}, {3092, true}, {11808, false}};
  std::int32_t done = 0;
  for (const auto& step : steps) {
    queue.write(bytes.data() + done, step.length);
    done += step.length;
    if (step.flush) queue.flush();
  }
  queue.drain();
  // A flush with nothing new writes nothing; 5000 + 100 + 3092 ends on a
  // sector boundary, so nothing is carried after it.
  const std::vector<std::pair<std::uint64_t, std::int32_t>> expected = {
      {0, 5000}, {4096, 1004}, {4096, 4096}, {8192, 11808}};
  std::vector<std::pair<std::uint64_t, std::int32_t>> got;
  for (const Submission& submission : system.submissions) got.emplace_back(submission.offset, submission.length);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(system.disk, bytes);
}

// The disk fills inside a flushed sector: the write that carried it and the
// one that repeats it both fail, and the bytes lost are counted once, from
// the first byte that did not fit. poll() finds the failure with no buffer
// needed.
TEST(WriteBufferQueueFailure, ADiskFullPartWayIsCountedFromTheFirstByteLost) {
  const std::vector<unsigned char> bytes = pattern(5100, 8);
  MemoryDiskSystem system;
  system.diskLimit = 4500;
  WriteBufferQueue<MemoryDiskSystem> queue(system);
  ASSERT_TRUE(queue.start());
  queue.write(bytes.data(), 5000);
  queue.flush();
  EXPECT_TRUE(queue.health(true).intact()) << "seen before its write was checked";
  queue.poll();
  SinkHealth health = queue.health(true);
  EXPECT_EQ(health.firstFailure.error, WriteError::DiskFull);
  EXPECT_EQ(health.firstFailure.fileOffset, 4500u);
  EXPECT_EQ(health.intactBytes, 4500u);
  EXPECT_EQ(health.bytesLost, 500u);
  EXPECT_EQ(queue.writesInFlight(), 0);

  queue.write(bytes.data() + 5000, 100);
  queue.drain();
  health = queue.health(true);
  EXPECT_EQ(health.firstFailure.fileOffset, 4500u);
  EXPECT_EQ(health.intactBytes, 4500u);
  EXPECT_EQ(health.bytesLost, 600u);
  EXPECT_EQ(system.disk, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4500));
}

}  // namespace
}  // namespace vistrel
