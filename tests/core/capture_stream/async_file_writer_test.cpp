// The file writer's contract on real files, the same on every platform:
// buffering, offsets, the file's final contents and its reported health.
#include "capture_stream/async_file_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace vistrel {
namespace {

class AsyncFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Naming the file after the test keeps tests from meeting in one file; removing it first
    // clears what an interrupted run left behind.
    path = std::string("async_file_writer_") + info->name() + ".bin";
    std::remove(path.c_str());
  }
  void TearDown() override { std::remove(path.c_str()); }

  std::vector<unsigned char> contents() const {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  bool exists() const { return std::ifstream(path).good(); }

  static std::vector<unsigned char> pattern(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
    return bytes;
  }

  std::string path;
};

TEST_F(AsyncFileWriterTest, WithoutWritesLeavesAnEmptyFileReplacingAnOldOne) {
  { std::ofstream(path) << "an older file"; }
  {
    auto writer = AsyncFileWriter::open(path);
    EXPECT_TRUE(writer->health().intact());
  }
  // Checked apart from the contents, because contents() is empty for an absent file too.
  EXPECT_TRUE(exists());
  EXPECT_TRUE(contents().empty());
}

TEST_F(AsyncFileWriterTest, ZeroLengthOrAbsentBytesChangeNothing) {
  {
    auto writer = AsyncFileWriter::open(path);
    const unsigned char byte = 1;
    // A length of zero or less and a null pointer are taken as nothing to do: the result is 0 and
    // the writer stays healthy.
    EXPECT_EQ(writer->write(&byte, 0), 0);
    EXPECT_EQ(writer->write(&byte, -5), 0);
    EXPECT_EQ(writer->write(nullptr, 10), 0);
    EXPECT_EQ(writer->position(), 0u);
    EXPECT_EQ(writer->heldBytes(), 0);
    EXPECT_TRUE(writer->health().intact());
  }
  EXPECT_TRUE(contents().empty());
}

TEST_F(AsyncFileWriterTest, SmallWritesAreHeldUntilTheWriterCloses) {
  const std::vector<unsigned char> bytes = pattern(300000, 1);
  {
    auto writer = AsyncFileWriter::open(path);
    EXPECT_EQ(writer->write(bytes.data(), 100000), 100000);
    EXPECT_EQ(writer->write(bytes.data() + 100000, 200000), 200000);
    // 300,000 bytes do not fill a buffer of 524,288, so nothing is submitted yet; position counts
    // submitted bytes and leaves held ones out.
    EXPECT_EQ(writer->heldBytes(), 300000);
    EXPECT_EQ(writer->position(), 0u);
    EXPECT_EQ(writer->writesInFlight(), 0);
    EXPECT_TRUE(contents().empty());
  }
  EXPECT_EQ(contents(), bytes);
}

TEST_F(AsyncFileWriterTest, LargeWriteSubmitsFullBuffersAndHoldsTheRest) {
  const std::vector<unsigned char> bytes = pattern(1500000, 2);
  {
    auto writer = AsyncFileWriter::open(path);
    EXPECT_EQ(writer->write(bytes.data(), 1500000), 1500000);
    // 1,500,000 is two full buffers, 1,048,576 bytes, and 451,424 more. The rest stays in memory
    // until drain submits it and waits for the writes to finish.
    EXPECT_EQ(writer->position(), 2u * 524288);
    EXPECT_EQ(writer->heldBytes(), 451424);
    writer->drain();
    EXPECT_EQ(writer->position(), 1500000u);
    EXPECT_EQ(writer->writesInFlight(), 0);
    EXPECT_EQ(contents(), bytes);
  }
  // Closing after drain must neither repeat the last bytes nor pad the file.
  EXPECT_EQ(contents(), bytes);
}

// Flushed bytes reach the file while the writer stays open, as they must for
// a process that dies before closing it; the file's size is what was written.
TEST_F(AsyncFileWriterTest, FlushedBytesReachTheFileBeforeTheWriterCloses) {
  const std::vector<unsigned char> bytes = pattern(700001, 9);
  auto writer = AsyncFileWriter::open(path);
  writer->write(bytes.data(), 300001);
  writer->flush();
  writer->write(bytes.data() + 300001, 400000);
  writer->flush();
  EXPECT_EQ(writer->heldBytes(), 0);
  EXPECT_EQ(writer->position(), bytes.size());
  // flush starts the writes without waiting, so the file is read again until it matches; the
  // minute bounds a failing run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (contents() != bytes && std::chrono::steady_clock::now() < deadline) {
    writer->poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(contents() == bytes);
  writer->drain();
  EXPECT_EQ(writer->storedSize(), 700001);
  EXPECT_TRUE(writer->health().intact());
}

// More than 16 buffers' worth in uneven pieces: buffers must come back from
// the system and be reused, and the bytes land in order.
TEST_F(AsyncFileWriterTest, ManyBuffersOfWritesLandInOrder) {
  // 40 full buffers and 12,345 bytes: more than may be in flight at once, so earlier buffers have
  // to come free, and the last is written partly filled.
  const std::vector<unsigned char> bytes = pattern(40 * 524288 + 12345, 3);
  {
    auto writer = AsyncFileWriter::open(path);
    std::size_t done = 0;
    std::mt19937 random(4);
    while (done < bytes.size()) {
      // Pieces run from 1 to 900,000 bytes, so some can fit inside a buffer while others cross one
      // or two boundaries.
      const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1 + random() % 900000);
      ASSERT_EQ(writer->write(bytes.data() + done, static_cast<std::int32_t>(piece)), static_cast<std::int32_t>(piece));
      EXPECT_LE(writer->writesInFlight(), MaxWritesInFlight);
      done += piece;
    }
    EXPECT_TRUE(writer->health().intact());
  }
  EXPECT_EQ(contents(), bytes);
}

TEST_F(AsyncFileWriterTest, UnopenableFileAcceptsNothingAndSaysSo) {
  // open returns a writer even when it fails; the failure is in its health, and writes take 0
  // bytes.
  auto writer = AsyncFileWriter::open("no-such-directory/x/file.bin");
  const unsigned char byte = 1;
  EXPECT_EQ(writer->write(&byte, 1), 0);
  EXPECT_FALSE(writer->health().open);
  EXPECT_FALSE(writer->health().intact());
}

#ifndef _WIN32
// /dev/full accepts the file's creation and fails every write with ENOSPC.
TEST(AsyncFileWriterFailure, FullDiskIsRememberedWithTheBytesLost) {
  if (!std::ifstream("/dev/full").good()) GTEST_SKIP() << "no /dev/full";
  std::vector<unsigned char> bytes(3 * 524288 + 1000, 7);
  auto writer = AsyncFileWriter::open("/dev/full");
  ASSERT_TRUE(writer->health().open);
  // The write is accepted in full although the disk takes nothing, since the bytes are buffered
  // and the loss is told later, through health.
  EXPECT_EQ(writer->write(bytes.data(), static_cast<std::int32_t>(bytes.size())),
            static_cast<std::int32_t>(bytes.size()));
  // drain submits the last 1,000 bytes and collects the outcomes, without which the count of lost
  // bytes could still be short.
  writer->drain();
  const SinkHealth health = writer->health();
  EXPECT_FALSE(health.intact());
  EXPECT_EQ(health.firstFailure.error, WriteError::DiskFull);
  EXPECT_EQ(health.firstFailure.fileOffset, 0u);
  EXPECT_EQ(health.bytesLost, bytes.size());
  EXPECT_NE(describeSinkHealth(health).find("disk is full"), std::string::npos);
}
#endif

}  // namespace
}  // namespace vistrel
