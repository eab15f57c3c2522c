// The Windows file writer with stand-in system calls (to see every WriteFile,
// abort a write, fill the disk) and in direct mode, as on systems outside the
// NT family.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "capture_stream/async_file_writer.h"
#include "capture_stream/win32_file_calls.h"
#include "system/windows_family.h"

namespace vistrel {
namespace {

// Runs the file writer mostly against a disk in memory, and in two tests against real files. The
// fake calls take no context argument, so they reach the disk through one global pointer, which
// the fixture sets before each test and clears after it; a writer using them must be gone by then.
// A write is logged first, then its outcome is filed under its OVERLAPPED address, and the fake
// result call hands that outcome out once. Tests steer the disk by setting its fields before a
// write, then compare the log and the stored bytes with what the writer was given.
struct Submission {
  std::uint64_t offset;
  DWORD length;
  bool overlapped;
};

// A disk in memory behind fake WriteFile and GetOverlappedResult. Overlapped
// writes always answer pending, as Wine's do.
struct FakeDisk {
  std::vector<Submission> submissions;
  std::vector<unsigned char> bytes;
  // How many more times the write at an offset is to be aborted; each abort takes one off, so a
  // count of 2 lets the third attempt through.
  std::map<std::uint64_t, int> abortsLeft;   // by offset
  DWORD failWith = 0;                        // error for every write, 0 for none
  bool runUntilWaited = false;               // writes finish only when waited for
  std::vector<std::uint64_t> waitedOffsets;  // writes waited for, in order
  // A pending write has its entry in one of these three maps. Here only the key matters; the
  // length is not read back.
  std::map<const OVERLAPPED*, DWORD> aborted;
  std::map<const OVERLAPPED*, DWORD> finished;
  std::map<const OVERLAPPED*, DWORD> cutShort;  // stored this much, then the disk was full
  // Applies to overlapped writes only. The default is the largest 64-bit value, so no write is cut
  // short unless a test lowers it.
  std::uint64_t room = ~std::uint64_t{0};       // bytes of file the disk can hold
  // Direct writes carry no offset, so the fake keeps the file position itself and moves it on
  // after each success.
  std::uint64_t directPosition = 0;

  void store(std::uint64_t offset, const void* data, DWORD length) {
    // Only ever grows, so rewriting an earlier sector leaves the bytes after it in place. A gap
    // left by a refused write reads as zeros.
    if (bytes.size() < offset + length) bytes.resize(offset + length);
    std::memcpy(bytes.data() + offset, data, length);
  }
};

FakeDisk* disk = nullptr;

BOOL WINAPI fakeWriteFile(HANDLE, LPCVOID data, DWORD length, LPDWORD written, LPOVERLAPPED overlapped) {
  if (overlapped == nullptr) {
    disk->submissions.push_back({disk->directPosition, length, false});
    if (disk->failWith != 0) {
      *written = 0;
      SetLastError(disk->failWith);
      return FALSE;
    }
    disk->store(disk->directPosition, data, length);
    disk->directPosition += length;
    *written = length;
    return TRUE;
  }
  const std::uint64_t offset = overlapped->Offset | (static_cast<std::uint64_t>(overlapped->OffsetHigh) << 32);
  disk->submissions.push_back({offset, length, true});
  // Refused at submission: the error is not ERROR_IO_PENDING, nothing is stored and no completion
  // will follow.
  if (disk->failWith != 0) {
    SetLastError(disk->failWith);
    return FALSE;
  }
  // An abort stores nothing, so the bytes reach the disk only if the writer submits them again.
  if (disk->abortsLeft[offset] > 0) {
    --disk->abortsLeft[offset];
    disk->aborted[overlapped] = length;
  } else if (offset + length > disk->room) {
    // With room for 200000 bytes, a write of 300000 at offset 0 stores 200000; one starting at or
    // past the limit stores none.
    const DWORD stored = offset < disk->room ? static_cast<DWORD>(disk->room - offset) : 0;
    disk->store(offset, data, stored);
    disk->cutShort[overlapped] = stored;
  } else {
    disk->store(offset, data, length);
    disk->finished[overlapped] = length;
  }
  // FALSE with ERROR_IO_PENDING is how Windows reports an overlapped write that has started, so
  // even outcomes already decided above are learnt only from the result call.
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

BOOL WINAPI fakeGetOverlappedResult(HANDLE, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
  if (wait) {
    disk->waitedOffsets.push_back(overlapped->Offset | (static_cast<std::uint64_t>(overlapped->OffsetHigh) << 32));
  } else if (disk->runUntilWaited) {
    // The outcome stays in its map, so a later call that waits can still collect it.
    SetLastError(ERROR_IO_INCOMPLETE);
    return FALSE;
  }
  // Erasing takes the outcome out as it is reported, so the same OVERLAPPED can be submitted again
  // with no stale result.
  if (disk->aborted.erase(overlapped) > 0) {
    SetLastError(ERROR_OPERATION_ABORTED);
    return FALSE;
  }
  // The stored count goes out together with the failure; it tells how much of the write survived.
  if (disk->cutShort.count(overlapped) > 0) {
    *transferred = disk->cutShort[overlapped];
    disk->cutShort.erase(overlapped);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  *transferred = disk->finished[overlapped];
  disk->finished.erase(overlapped);
  return TRUE;
}

const Win32FileCalls fakeCalls{&fakeWriteFile, &fakeGetOverlappedResult};

class Win32FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk = &fakeDisk;
    path = std::string("win32_file_writer_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
  }
  void TearDown() override {
    // Ends the override that the direct mode tests set, so that it cannot reach the next test.
    overrideNtFamilyForTesting(std::nullopt);
    disk = nullptr;
    std::remove(path.c_str());
  }
  std::vector<unsigned char> fileContents() const {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  static std::vector<unsigned char> pattern(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    // The second term keeps the pattern from repeating every 256 bytes, so data at a wrong offset
    // shows: byte 0 is 0, but byte 524288, where the second buffer starts, is 40.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return bytes;
  }

  FakeDisk fakeDisk;
  std::string path;
};

TEST_F(Win32FileWriterTest, LargeWriteSubmitsTwoFullBuffersAtTheirOffsets) {
  const std::vector<unsigned char> bytes = pattern(1500000);
  auto writer = openAsyncFileWriter(path, fakeCalls);
  ASSERT_TRUE(writer->buffered());
  EXPECT_EQ(writer->write(bytes.data(), 1500000), 1500000);
  ASSERT_EQ(fakeDisk.submissions.size(), 2u);
  EXPECT_EQ(fakeDisk.submissions[0].offset, 0u);
  EXPECT_EQ(fakeDisk.submissions[1].offset, 524288u);
  EXPECT_EQ(fakeDisk.submissions[1].length, 524288u);
  // 1500000 less two buffers of 524288 leaves 451424, which goes out only when the writer is
  // destroyed.
  EXPECT_EQ(writer->heldBytes(), 451424);
  writer.reset();
  ASSERT_EQ(fakeDisk.submissions.size(), 3u);
  EXPECT_EQ(fakeDisk.submissions[2].offset, 1048576u);
  EXPECT_EQ(fakeDisk.submissions[2].length, 451424u);
  EXPECT_EQ(fakeDisk.bytes, bytes);
}

// With every buffer in flight, the next one is the oldest, once its write has
// been waited for; no seventeenth write is started.
TEST_F(Win32FileWriterTest, WithSixteenWritesRunningTheNextBufferWaitsForTheOldest) {
  fakeDisk.runUntilWaited = true;
  const std::vector<unsigned char> bytes = pattern(20 * 524288);
  auto writer = openAsyncFileWriter(path, fakeCalls);
  for (int i = 0; i < 20; ++i) {
    writer->write(bytes.data() + i * 524288, 524288);
    EXPECT_EQ(writer->writesInFlight(), i < 16 ? i + 1 : 16) << "after buffer " << i;
  }
  // Buffers 16 to 19 each wait for one earlier write, hence four offsets, oldest first. Compared
  // before the writer is destroyed, so that waits made while closing would not count.
  EXPECT_EQ(fakeDisk.waitedOffsets, (std::vector<std::uint64_t>{0, 524288, 2 * 524288, 3 * 524288}));
  writer.reset();
  EXPECT_EQ(fakeDisk.submissions.size(), 20u);
  EXPECT_EQ(fakeDisk.bytes, bytes);
}

TEST_F(Win32FileWriterTest, AbortedWriteIsSubmittedAgainAtItsOffset) {
  const std::vector<unsigned char> bytes = pattern(3 * 524288);
  fakeDisk.abortsLeft[524288] = 2;
  auto writer = openAsyncFileWriter(path, fakeCalls);
  writer->write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  writer->drain();
  std::vector<std::uint64_t> offsets;
  for (const Submission& submission : fakeDisk.submissions) offsets.push_back(submission.offset);
  // Two aborts make three attempts at 524288. The retries come after the third buffer because the
  // aborts are noticed only once completions are collected.
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 524288, 1048576, 524288, 524288}));
  EXPECT_EQ(fakeDisk.bytes, bytes);
  EXPECT_TRUE(writer->health().intact());
}

TEST_F(Win32FileWriterTest, FailedWritesAreRememberedAndLaterBytesKeepTheirOffsets) {
  const std::vector<unsigned char> bytes = pattern(2 * 524288 + 10);
  auto writer = openAsyncFileWriter(path, fakeCalls);
  fakeDisk.failWith = ERROR_DISK_FULL;
  writer->write(bytes.data(), 524288);
  // Cleared before the next write, so only the first buffer is refused. The second still goes to
  // 524288 and does not slide down into the hole.
  fakeDisk.failWith = 0;
  writer->write(bytes.data() + 524288, 524288 + 10);
  writer->drain();
  const SinkHealth health = writer->health();
  EXPECT_EQ(health.firstFailure.error, WriteError::DiskFull);
  EXPECT_EQ(health.firstFailure.systemCode, static_cast<std::uint32_t>(ERROR_DISK_FULL));
  EXPECT_EQ(health.firstFailure.fileOffset, 0u);
  EXPECT_EQ(health.bytesLost, 524288u);
  ASSERT_EQ(fakeDisk.submissions.size(), 3u);
  EXPECT_EQ(fakeDisk.submissions[1].offset, 524288u);
  EXPECT_EQ(fakeDisk.submissions[2].offset, 1048576u);
}

// Each flush is one overlapped write from a sector boundary: the sector the
// last one ended in is written again with the bytes after it.
TEST_F(Win32FileWriterTest, FlushWritesTheHeldBytesFromTheirSectorBoundary) {
  const std::vector<unsigned char> bytes = pattern(5100);
  auto writer = openAsyncFileWriter(path, fakeCalls);
  writer->write(bytes.data(), 5000);
  writer->flush();
  EXPECT_EQ(writer->heldBytes(), 0);
  writer->write(bytes.data() + 5000, 100);
  writer->flush();
  // Nothing new is held, so neither this flush nor closing adds a write.
  writer->flush();
  writer.reset();
  std::vector<std::pair<std::uint64_t, DWORD>> got;
  for (const Submission& submission : fakeDisk.submissions) got.emplace_back(submission.offset, submission.length);
  // 5000 rounds down to the boundary at 4096, so the second write repeats 904 bytes and adds the
  // 100 new ones: 1004.
  EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, DWORD>>{{0, 5000}, {4096, 1004}}));
  EXPECT_EQ(fakeDisk.bytes, bytes);
}

// A write the disk cuts short fails only when its completion comes in; a
// poll finds it at once, and the figures start at the first byte lost.
TEST_F(Win32FileWriterTest, AWriteCutShortInFlightIsFoundByAPoll) {
  const std::vector<unsigned char> bytes = pattern(300000);
  fakeDisk.room = 200000;
  auto writer = openAsyncFileWriter(path, fakeCalls);
  writer->write(bytes.data(), 300000);
  // 300000 bytes do not fill a buffer, so without the flush nothing would be in flight for the
  // poll to find.
  writer->flush();
  writer->poll();
  const SinkHealth health = writer->health();
  EXPECT_EQ(health.firstFailure.error, WriteError::DiskFull);
  EXPECT_EQ(health.firstFailure.fileOffset, 200000u);
  EXPECT_EQ(health.intactBytes, 200000u);
  EXPECT_EQ(health.bytesLost, 100000u);
  EXPECT_EQ(writer->writesInFlight(), 0);
}

TEST_F(Win32FileWriterTest, DirectModeWritesEachCallAtOnce) {
  // Set before opening, because the mode is checked on the writer as soon as it is open.
  overrideNtFamilyForTesting(false);
  const std::vector<unsigned char> bytes = pattern(700000);
  {
    auto writer = openAsyncFileWriter(path, fakeCalls);
    EXPECT_FALSE(writer->buffered());
    EXPECT_EQ(writer->write(bytes.data(), 100), 100);
    EXPECT_EQ(writer->write(bytes.data() + 100, 699900), 699900);
    // Null data is turned away without a system call: the position stays at 700000 and the log at
    // two writes.
    EXPECT_EQ(writer->write(nullptr, 10), 0);
    EXPECT_EQ(writer->position(), 700000u);
    EXPECT_EQ(writer->heldBytes(), 0);
  }
  ASSERT_EQ(fakeDisk.submissions.size(), 2u);
  EXPECT_FALSE(fakeDisk.submissions[0].overlapped);
  // Longer than a 524288 byte buffer, yet still a single write, since direct mode does not split
  // it.
  EXPECT_EQ(fakeDisk.submissions[1].length, 699900u);
  EXPECT_EQ(fakeDisk.bytes, bytes);
}

TEST_F(Win32FileWriterTest, DirectModeOnARealFile) {
  overrideNtFamilyForTesting(false);
  const std::vector<unsigned char> bytes = pattern(600000);
  auto writer = AsyncFileWriter::open(path);
  ASSERT_TRUE(writer->health().open);
  EXPECT_EQ(writer->write(bytes.data(), 600000), 600000);
  // Read while the writer still has the file open, so this also needs its handle to share reading.
  EXPECT_EQ(fileContents(), bytes);  // nothing is held back
  EXPECT_EQ(writer->storedSize(), 600000);
  writer.reset();
  EXPECT_EQ(fileContents(), bytes);
}

TEST_F(Win32FileWriterTest, DirectModeFailureIsRemembered) {
  overrideNtFamilyForTesting(false);
  fakeDisk.failWith = ERROR_WRITE_PROTECT;
  auto writer = openAsyncFileWriter(path, fakeCalls);
  const unsigned char byte = 1;
  EXPECT_EQ(writer->write(&byte, 1), 0);
  // A write-protected disk is reported under the same error as denied access.
  EXPECT_EQ(writer->health().firstFailure.error, WriteError::AccessDenied);
  EXPECT_EQ(writer->health().bytesLost, 1u);
}

// UTF-8 names go to the wide API; other bytes go to the ANSI API unchanged,
// where the Western code page reads E9 as e acute.
TEST_F(Win32FileWriterTest, NonAsciiPathsOpenUnderTheNameTheyMean) {
  struct Case {
    const char* path;
    const wchar_t* name;
  };
  const Case cases[] = {
      {"capture-\xC3\xA9t\xC3\xA9.bin", L"capture-\u00e9t\u00e9.bin"},
      {"capture-\xE9t\xE9.bin", L"capture-\u00e9t\u00e9.bin"},
  };
  for (const Case& c : cases) {
    // Both cases name the same file, so a leftover would let the check below pass without the
    // writer having created anything.
    DeleteFileW(c.name);
    {
      auto writer = AsyncFileWriter::open(c.path);
      ASSERT_TRUE(writer->health().open) << c.path;
      const unsigned char byte = 1;
      writer->write(&byte, 1);
    }
    // Looks the file up through the wide API, so the check does not depend on how the writer
    // converted the name.
    EXPECT_NE(GetFileAttributesW(c.name), INVALID_FILE_ATTRIBUTES) << c.path;
    DeleteFileW(c.name);
  }
}

}  // namespace
}  // namespace vistrel
