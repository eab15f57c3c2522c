// What vistrel-convert does to the files at its output's name: an output
// that is the input is refused whatever name reaches it, a conversion that
// stops (a usage error found late, no frame, an interruption) leaves the
// file there byte for byte, and no partial file stays behind. Also the
// small promises of the command line: "--", the --frames folder, --info on
// negative delays. Runs in both builds; the signals only where there are
// signals.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <thread>
#endif

#include "capture_stream/capture_stream_writer.h"
#include "raster/memory_bitmap.h"
#include "tests/core/gif/gif_reading.h"
#include "tests/support/tool_run.h"
#include "tests/tools/convert/convert_tool.h"

namespace vistrel {
namespace {

using testing::inQuotes;
using testing::runConvertTool;
using testing::ToolRun;

std::filesystem::path fsPath(const std::string& path) { return std::filesystem::u8path(path); }

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(fsPath(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr int Width = 24;
constexpr int Height = 16;

void paint(MemoryBitmap& frame, int n) {
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) rowAddress(frame, y)[x] = makePixel(8 * ((x + n) % 32), 12 * y, 40 * (n % 6));
  }
}

void writeStream(const std::string& path, const std::vector<int>& delays) {
  MemoryBitmap frame(Width, Height, 4);
  auto writer = CaptureStreamWriter::create(path, {Width, Height});
  for (std::size_t n = 0; n < delays.size(); ++n) {
    paint(frame, static_cast<int>(n));
    writer->addFrame(&frame, delays[n]);
  }
  ASSERT_TRUE(writer->finish());
}

std::vector<std::uint8_t> rawFrames(int count) {
  std::vector<std::uint8_t> bytes;
  MemoryBitmap frame(Width, Height, 4);
  for (int n = 0; n < count; ++n) {
    paint(frame, n);
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        const Pixel p = rowAddress(frame, y)[x];
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(blueOf(p)), static_cast<std::uint8_t>(greenOf(p)),
                                   static_cast<std::uint8_t>(redOf(p)), 255});
      }
    }
  }
  return bytes;
}

class ConvertOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(fsPath(folder));
    std::filesystem::create_directories(fsPath(folder));
    writeStream(stream, std::vector<int>(30, 40));
  }
  void TearDown() override { std::filesystem::remove_all(fsPath(folder)); }

  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string folder = testing::temporaryPath("outputs-" + name);
  std::string stream = folder + "/in.vrl";
};

// The input through its own name, "./", another folder's "..", a hard link
// and (where the tests may make one) a symbolic link: every route is
// refused before anything is written, and the input keeps every byte.
TEST_F(ConvertOutputsTest, AnOutputThatIsTheInputIsRefused) {
  const std::string raw = folder + "/frames.gif";
  writeBytes(raw, rawFrames(3));
  std::filesystem::create_directories(fsPath(folder + "/sub"));
  std::filesystem::create_hard_link(fsPath(stream), fsPath(folder + "/hard.vrl"));
  std::vector<std::string> names = {stream, folder + "/./in.vrl", folder + "/sub/../in.vrl", folder + "/hard.vrl"};
  std::error_code noLink;
  std::filesystem::create_symlink(fsPath(stream), fsPath(folder + "/link.vrl"), noLink);
  if (!noLink) names.push_back(folder + "/link.vrl");
  const std::vector<std::uint8_t> streamBytes = testing::readFileBytes(stream);
  const std::vector<std::uint8_t> rawBytes = testing::readFileBytes(raw);
  for (const std::string& output : names) {
    for (const std::string options : {"", "--crop 8x8+0+0 ", "--from 0.2 "}) {
      SCOPED_TRACE(options + output);
      const ToolRun run = runConvertTool(options + inQuotes(stream) + " " + inQuotes(output));
      EXPECT_EQ(run.status, 2) << run.output;
      EXPECT_NE(run.output.find("is the input"), std::string::npos) << run.output;
      EXPECT_EQ(testing::readFileBytes(stream), streamBytes);
    }
  }
  const ToolRun run = runConvertTool("--raw 24x16 --delay 50 " + inQuotes(raw) + " " + inQuotes(raw));
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_EQ(testing::readFileBytes(raw), rawBytes);
  EXPECT_EQ(testing::partialFilesOf(stream), std::vector<std::string>{});
}

// A conversion that ends without a whole output (a cut refused only at the
// end of standard input, no frame at all) keeps the file that was there; a
// whole one replaces it.
TEST_F(ConvertOutputsTest, TheFileAtTheOutputsNameChangesOnlyForAWholeOutput) {
  const std::string raw = folder + "/frames.raw";
  writeBytes(raw, rawFrames(4));
  const std::string empty = folder + "/empty.raw";
  writeBytes(empty, {});
  for (const char* kind : {".gif", ".vrl", ".webm"}) {
    SCOPED_TRACE(kind);
    const std::string output = folder + "/out" + kind;
    writeBytes(output, {'k', 'e', 'e', 'p'});
    ToolRun run = runConvertTool("--raw 24x16 --delay 50 --to 0.5 - " + inQuotes(output), raw);
    EXPECT_EQ(run.status, 2) << run.output;
    run = runConvertTool("--raw 24x16 --delay 50 " + inQuotes(empty) + " " + inQuotes(output));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("was not written"), std::string::npos) << run.output;
    EXPECT_EQ(testing::readFileBytes(output), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    // The new file keeps the old one's permissions.
    std::filesystem::permissions(fsPath(output),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::filesystem::perms before = std::filesystem::status(fsPath(output)).permissions();
    run = runConvertTool("--raw 24x16 --delay 50 " + inQuotes(raw) + " " + inQuotes(output));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GT(testing::readFileBytes(output).size(), 40u);
    EXPECT_EQ(std::filesystem::status(fsPath(output)).permissions(), before);
    EXPECT_EQ(testing::partialFilesOf(output), std::vector<std::string>{});
  }
}

#if !defined(_WIN32)
// Control+C (SIGINT) or SIGTERM in the middle of a conversion: the partial
// file goes, the file at the output's name stays as it was.
TEST_F(ConvertOutputsTest, AnInterruptedConversionLeavesTheOldFile) {
  for (const int signalNumber : {SIGINT, SIGTERM}) {
    for (const char* kind : {".gif", ".vrl", ".webm"}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(signalNumber));
      const std::string output = folder + "/out" + kind;
      writeBytes(output, {'o', 'l', 'd'});
      int toTool[2];
      ASSERT_EQ(pipe(toTool), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        dup2(toTool[0], 0);
        close(toTool[0]);
        close(toTool[1]);
        execl(VISTREL_CONVERT_TOOL, VISTREL_CONVERT_TOOL, "--raw", "24x16", "--delay", "40", "-", output.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
      }
      close(toTool[0]);
      // Frames keep coming until the conversion has its partial file, and
      // the input stays open, as a live source's would.
      const std::vector<std::uint8_t> frames = rawFrames(5);
      bool started = false;
      for (int wait = 0; wait < 6000 && !started; ++wait) {
        ASSERT_EQ(write(toTool[1], frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
        started = !testing::partialFilesOf(output).empty();
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(started);
      kill(child, signalNumber);
      int status = 0;
      waitpid(child, &status, 0);
      close(toTool[1]);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
      EXPECT_EQ(testing::readFileBytes(output), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
      EXPECT_EQ(testing::partialFilesOf(output), std::vector<std::string>{});
    }
  }
}
#endif

// "--" ends the options, so that names starting with "-" are files; --info
// says what conversion takes a negative delay for; --frames refuses a folder
// that holds frames and fills one that holds other files.
TEST_F(ConvertOutputsTest, CommandLinePromises) {
  // Names in the test's own folder, where the tool is started.
  const std::string dashed = "-outputs-in.vrl";
  const std::string dashedGif = "-outputs-out.gif";
  std::filesystem::copy_file(fsPath(stream), fsPath(dashed), std::filesystem::copy_options::overwrite_existing);
  ToolRun run = runConvertTool("-- " + dashed + " " + dashedGif);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(testing::decodeGif(dashedGif).ok);
  const ToolRun info = runConvertTool("--info -- " + dashed);
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("frames: 30"), std::string::npos) << info.output;
  std::filesystem::remove(fsPath(dashed));
  std::filesystem::remove(fsPath(dashedGif));

  writeStream(stream, {0, 500, -2147483000, 250});
  run = runConvertTool("--info " + inQuotes(stream));
  EXPECT_NE(run.output.find("duration: 0.750 s (the sum of the recorded delays; 1 negative delay, counted as 0"),
            std::string::npos)
      << run.output;
  run = runConvertTool("--info --from 0.1 " + inQuotes(stream));
  EXPECT_NE(run.output.find("edited: 0.650 s, 4 frames"), std::string::npos) << run.output;

#if !defined(VISTREL_CONVERT_NO_PNG)
  const std::string frames = folder + "/frames";
  std::filesystem::create_directories(fsPath(frames));
  writeBytes(frames + "/notes.txt", {'n'});
  run = runConvertTool("--frames " + inQuotes(frames) + " " + inQuotes(stream));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(fsPath(frames + "/frame-000004.png")));
  run = runConvertTool("--to 0.1 --frames " + inQuotes(frames) + " " + inQuotes(stream));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("already holds frames"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(fsPath(frames + "/frame-000004.png")));
#endif
}

}  // namespace
}  // namespace vistrel
