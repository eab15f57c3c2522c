// Replays the fuzzer's seed corpus and the small damaged files (every input
// that ever crashed the reader among them) through the reader: each must be
// read to a clean stop, and a damaged one must not pass for a whole stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/capture_stream/fuzz/read_everything.h"

namespace vistrel {
namespace {

std::vector<unsigned char> load(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void replay(const char* folder, bool mustBeDamaged) {
  const std::filesystem::path root = std::filesystem::path(VISTREL_READER_CASES) / folder;
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
    std::vector<unsigned char> bytes = load(entry.path());
    bytes.shrink_to_fit();
    const testing::ReadSummary summary = testing::readEverything(bytes.data(), bytes.size());
    if (mustBeDamaged) {
      EXPECT_NE(summary.stop, ReadStop::End) << entry.path().filename();
    }
    ++cases;
  }
  EXPECT_GT(cases, 0) << "no cases in " << root;
}

TEST(CaptureStreamReaderRegressions, SeedCorpusReadsToACleanStop) { replay("corpus", false); }

TEST(CaptureStreamReaderRegressions, DamagedFilesAndFormerCrashInputsFailCleanly) { replay("damaged", true); }

}  // namespace
}  // namespace vistrel
