// Replays the fuzzer's seed corpus and the small damaged files (every input
// that ever crashed the reader among them) through the reader, both reading
// frames and checking groups alone as --info does: each must be read to a
// clean stop, a damaged one must not pass for a whole stream, and the files
// made to attack a particular check must be stopped by that check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/core/capture_stream/fuzz/read_everything.h"

namespace vistrel {
namespace {

std::vector<unsigned char> load(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Exactly sized, so that AddressSanitizer sees a read past the end.
  bytes.shrink_to_fit();
  return bytes;
}

std::filesystem::path casePath(const char* folder, const char* name = "") {
  return std::filesystem::path(VISTREL_READER_CASES) / folder / name;
}

void replay(const char* folder, bool mustBeDamaged) {
  const std::filesystem::path root = casePath(folder);
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
    const std::vector<unsigned char> bytes = load(entry.path());
    for (const ReadOptions& options : {testing::framesRead(), testing::groupsChecked()}) {
      const testing::ReadSummary summary = testing::readEverything(bytes.data(), bytes.size(), options);
      if (mustBeDamaged) {
        EXPECT_NE(summary.stop, ReadStop::End) << entry.path().filename() << (options.frames ? "" : " (groups only)");
      }
    }
    ++cases;
  }
  EXPECT_GT(cases, 0) << "no cases in " << root;
}

TEST(CaptureStreamReaderRegressions, SeedCorpusReadsToACleanStop) { replay("corpus", false); }

TEST(CaptureStreamReaderRegressions, DamagedFilesAndFormerCrashInputsFailCleanly) { replay("damaged", true); }

// Each hostile file with the stop and the words it must give when frames are
// read and when groups are only checked.
TEST(CaptureStreamReaderRegressions, HostileFilesAreStoppedByTheCheckMadeForThem) {
  struct Case {
    const char* file;
    ReadStop framesStop;
    const char* framesMessage;
    ReadStop groupsStop;
    const char* groupsMessage;
  };
  const Case cases[] = {
      // A tile per pixel of the largest frames a group may declare: refused
      // before anything is read when frames are wanted, and only cut short
      // otherwise, whatever the tile count.
      {"tiles-1x1-32768x32767-cut", ReadStop::TooLarge,
       "group 0 at offset 0: frames of 32768 x 32767 pixels exceed the 1 GiB limit", ReadStop::Truncated,
       "the group needs 2087244 bytes, 4096 remain"},
      {"tiles-1x1-16384x16384-two-frames-cut", ReadStop::Truncated, "the group needs 1304589 bytes, 4096 remain",
       ReadStop::Truncated, "the group needs 1304589 bytes, 4096 remain"},
      {"tiles-1x1-16384x16384-declares-more-than-payload", ReadStop::Corrupt,
       "its 5116 compressed bytes cannot inflate to 1342177280", ReadStop::Corrupt,
       "its 5116 compressed bytes cannot inflate to 1342177280"},
      {"frames-16385x16384-over-bitmap-limit-cut", ReadStop::TooLarge,
       "frames of 16385 x 16384 pixels exceed the 1 GiB limit", ReadStop::Truncated,
       "the group needs 521905 bytes, 4096 remain"},
      // zlib has taken the last payload byte by the time it has given the
      // declared size, but still owes output.
      {"excess-owed-after-last-payload-byte", ReadStop::Corrupt, "its payload holds more than the 256 bytes declared",
       ReadStop::Corrupt, "its payload holds more than the 256 bytes declared"},
      {"excess-owed-after-last-payload-byte-one-frame", ReadStop::Corrupt,
       "its payload holds more than the 64 bytes declared", ReadStop::Corrupt,
       "its payload holds more than the 64 bytes declared"},
      {"declared-size-one-byte-short", ReadStop::Corrupt, "its payload holds more than the 255 bytes declared",
       ReadStop::Corrupt, "its payload holds more than the 255 bytes declared"},
      {"uncompressed-size-one-more", ReadStop::Corrupt, "its payload inflates to 445 of the 446 bytes declared",
       ReadStop::Corrupt, "its payload inflates to 445 of the 446 bytes declared"},
      // A pixel format no writer makes is refused as such.
      {"pixels-of-32-bits", ReadStop::Unsupported, "pixels of 32 bits, a format this reader does not know",
       ReadStop::Unsupported, "pixels of 32 bits, a format this reader does not know"},
  };
  for (const Case& c : cases) {
    const std::vector<unsigned char> bytes = load(casePath("damaged", c.file));
    ASSERT_FALSE(bytes.empty()) << c.file;
    const testing::ReadSummary frames = testing::readEverything(bytes.data(), bytes.size(), testing::framesRead());
    EXPECT_EQ(frames.stop, c.framesStop) << c.file << ": " << frames.message;
    EXPECT_NE(frames.message.find(c.framesMessage), std::string::npos) << c.file << ": " << frames.message;
    EXPECT_EQ(frames.frames, 0) << c.file;
    const testing::ReadSummary groups = testing::readEverything(bytes.data(), bytes.size(), testing::groupsChecked());
    EXPECT_EQ(groups.stop, c.groupsStop) << c.file << " (groups only): " << groups.message;
    EXPECT_NE(groups.message.find(c.groupsMessage), std::string::npos)
        << c.file << " (groups only): " << groups.message;
    EXPECT_EQ(groups.groups, 0) << c.file;
  }
}

}  // namespace
}  // namespace vistrel
