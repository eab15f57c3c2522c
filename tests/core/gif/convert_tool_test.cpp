// vistrel-convert end to end: raw frames in, the GIF out decoded with
// giflib, the exit status for bad arguments, short input and an unwritable
// output, and on Windows file names that only UTF-16 can carry.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include "tests/windows/support/scratch_directory.h"
#endif

#include "tests/core/gif/gif_reading.h"
#include "tests/core/gif/gif_test_frames.h"
#include "tests/support/tool_run.h"

namespace vistrel {
namespace {

using testing::DecodedGif;
using testing::makeFrame;

#if defined(_WIN32)
int runToolWide(const std::wstring& arguments, const std::wstring& inputPath = L"") {
  return testing::runToolWide(VISTREL_CONVERT_TOOL, arguments, inputPath).status;
}
#endif

// Runs the tool with the given arguments (already quoted where needed),
// its standard input read from `inputPath` when one is given, and answers
// its exit status.
int runTool(const std::string& arguments, const std::string& inputPath = "") {
  return testing::runTool(VISTREL_CONVERT_TOOL, arguments, inputPath).status;
}

std::string inQuotes(const std::string& path) { return "\"" + path + "\""; }

void writeRaw(const std::string& path, const std::vector<std::unique_ptr<MemoryBitmap>>& frames, std::size_t cut = 0) {
  std::vector<unsigned char> bytes;
  for (const auto& frame : frames) {
    for (int y = 0; y < frame->getHeight(); ++y) {
      for (int x = 0; x < frame->getWidth(); ++x) {
        const Pixel p = rowAddress(*frame, y)[x];
        bytes.insert(bytes.end(), {static_cast<unsigned char>(blueOf(p)), static_cast<unsigned char>(greenOf(p)),
                                   static_cast<unsigned char>(redOf(p)), static_cast<unsigned char>(alphaOf(p))});
      }
    }
  }
  bytes.resize(bytes.size() - cut);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

class ConvertToolTest : public ::testing::Test {
 protected:
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string input = testing::temporaryPath("convert-" + name + ".raw");
  std::string output = testing::temporaryPath("convert-" + name + ".gif");
  void TearDown() override {
    std::remove(input.c_str());
    std::remove(output.c_str());
  }

  // A window-like scene: a caret moves along a line of text, then stays.
  std::vector<std::unique_ptr<MemoryBitmap>> scene() const {
    std::vector<std::unique_ptr<MemoryBitmap>> frames;
    const int caret[] = {0, 1, 1, 1, 2, 3, 3, 3, 3, 4};
    for (int position : caret) {
      frames.push_back(makeFrame(40, 24, [position](int x, int y) {
        if (y >= 8 && y < 14 && x >= 4 + position * 6 && x < 5 + position * 6) return makePixel(0, 0, 0);
        if (y >= 8 && y < 14 && x < 4 + position * 6 && (x * 3 + y) % 5 < 2) return makePixel(30, 30, 90);
        if (y < 4) return makePixel(0x20, 0x50, 0xA0 + x);
        return makePixel(250, 250, 250, 0xFF);
      }));
    }
    return frames;
  }
};

TEST_F(ConvertToolTest, WritesTheChangesWithTheTimeEachStayedOnShow) {
  const auto frames = scene();
  writeRaw(input, frames);
  for (const char* transparency : {"", "--transparency "}) {
    SCOPED_TRACE(transparency);
    ASSERT_EQ(runTool(std::string(transparency) + "--repeat 3 --raw 40x24 --delay 70 " + inQuotes(input) + " " +
                      inQuotes(output)),
              0);
    const DecodedGif decoded = testing::decodeGif(output);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(decoded.height, 24);
    // Repeated frames produce no GIF frame; their time goes to the frame
    // before them.
    const std::size_t distinct[] = {0, 1, 4, 5, 9};
    const int hundredths[] = {7, 21, 7, 28, 7};
    ASSERT_EQ(decoded.frames.size(), std::size(distinct));
    for (std::size_t n = 0; n < std::size(distinct); ++n) {
      std::string where;
      EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[n], 40, *frames[distinct[n]], &where), 0)
          << n << " " << where;
      EXPECT_EQ(decoded.frames[n].delayHundredths, hundredths[n]) << n;
    }
    // After the first, frames are only the changed rectangles.
    EXPECT_LE(decoded.frames[1].width * decoded.frames[1].height, 7 * 6);
    const testing::GifStream stream = testing::parseGifStream(testing::readFileBytes(output));
    ASSERT_TRUE(stream.wellFormed);
    // --repeat is the loop count itself: three plays after the first.
    EXPECT_EQ(stream.blocks[0].label, 0xFF);
    EXPECT_EQ(stream.blocks[0].data[12], 3);
  }
}

TEST_F(ConvertToolTest, ReadsStandardInput) {
  const auto frames = scene();
  writeRaw(input, frames);
  ASSERT_EQ(runTool("--raw 40x24 --delay 100 - " + inQuotes(output), input), 0);
  const DecodedGif decoded = testing::decodeGif(output);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), 5u);
  EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[4], 40, *frames[9]), 0);
}

TEST_F(ConvertToolTest, RefusesBadArgumentsShortInputAndUnwritableOutput) {
  writeRaw(input, scene());
  const std::string files = inQuotes(input) + " " + inQuotes(output);
  const std::string badArguments[] = {
      "",
      "--raw 40x24 --delay 70 " + inQuotes(input),
      "--raw 40x24 " + files,
      "--delay 70 " + files,
      "--raw 40 --delay 70 " + files,
      "--raw 0x24 --delay 70 " + files,
      "--raw 40x-24 --delay 70 " + files,
      "--raw 70000x24 --delay 70 " + files,
      "--raw 40x24 --delay 0 " + files,
      "--raw 40x24 --delay 7ms " + files,
      "--raw 40x24 --delay 70 --repeat -1 " + files,
      "--raw 40x24 --delay 70 --repeat 65536 " + files,
      "--raw 40x24 --delay 70 --frobnicate " + files,
      "--raw 40x24 --delay 70 " + files + " extra",
      "--raw 40x24 --delay 70 " + inQuotes(input) + " " + inQuotes(output + ".png"),
      "--raw 40x24 --delay",
  };
  for (const std::string& arguments : badArguments) EXPECT_EQ(runTool(arguments), 2) << arguments;

  // A missing input, an output in a folder that does not exist.
  EXPECT_EQ(runTool("--raw 40x24 --delay 70 " + inQuotes(input + ".none") + " " + inQuotes(output)), 1);
  EXPECT_EQ(runTool("--raw 40x24 --delay 70 " + inQuotes(input) + " " +
                    inQuotes(testing::temporaryPath("no-such-folder/out.gif"))),
            1);
  // Frames of the wrong size leave part of a frame at the end; an empty
  // input holds no frame.
  EXPECT_EQ(runTool("--raw 40x23 --delay 70 " + files), 1);
  writeRaw(input, scene(), 5);
  EXPECT_EQ(runTool("--raw 40x24 --delay 70 " + files), 1);
  // The whole frames before the cut are still written.
  const DecodedGif decoded = testing::decodeGif(output);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.frames.size(), 4u);
  writeRaw(input, {});
  EXPECT_EQ(runTool("--raw 40x24 --delay 70 " + files), 1);
}

#if defined(_WIN32)
std::wstring inQuotes(const std::wstring& path) { return L"\"" + path + L"\""; }

// Names outside the ANSI code page, for the folder and for each file, reach
// the tool only through the UTF-16 command line and are opened only through
// the wide functions; decodeGif reads an ASCII-named copy of each output.
TEST_F(ConvertToolTest, ConvertsFilesWhoseNamesAreOutsideTheAnsiCodePage) {
  const auto frames = scene();
  writeRaw(input, frames);
  const ScratchDirectory scratch;
  const std::wstring folder = scratch.wide() + L"\\\u65e5\u672c";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring raw = folder + L"\\caf\u00e9-\u20ac.raw";
  const std::wstring gif = folder + L"\\\u00e9t\u00e9-\u4e2d.gif";
  const std::wstring stream = folder + L"\\\U0001F600-\u0101.vrl";
  const std::wstring gifFromStream = folder + L"\\\u0436-\u03bb.gif";
  const std::wstring video = folder + L"\\\u00e9-\u4e2d.webm";
  const std::wstring asciiInput(input.begin(), input.end());
  const std::wstring asciiOutput(output.begin(), output.end());
  ASSERT_TRUE(CopyFileW(asciiInput.c_str(), raw.c_str(), FALSE));

  EXPECT_EQ(runToolWide(L"--raw 40x24 --delay 70 " + inQuotes(raw) + L" " + inQuotes(gif)), 0);
  EXPECT_EQ(runToolWide(L"--raw 40x24 --delay 70 " + inQuotes(raw) + L" " + inQuotes(stream)), 0);
  EXPECT_EQ(runToolWide(inQuotes(stream) + L" " + inQuotes(gifFromStream)), 0);
  EXPECT_EQ(runToolWide(inQuotes(stream) + L" " + inQuotes(video)), 0);

  // A WebM file starts with the EBML header's id.
  ASSERT_TRUE(CopyFileW(video.c_str(), asciiOutput.c_str(), FALSE)) << GetLastError();
  const std::vector<std::uint8_t> videoBytes = testing::readFileBytes(output);
  ASSERT_GE(videoBytes.size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(videoBytes.begin(), videoBytes.begin() + 4),
            (std::vector<std::uint8_t>{0x1A, 0x45, 0xDF, 0xA3}));

  EXPECT_NE(GetFileAttributesW(stream.c_str()), INVALID_FILE_ATTRIBUTES);
  // The stream's 16-bit pixels keep the five bits per channel compared here.
  for (const std::wstring& written : {gif, gifFromStream}) {
    ASSERT_TRUE(CopyFileW(written.c_str(), asciiOutput.c_str(), FALSE)) << GetLastError();
    const DecodedGif decoded = testing::decodeGif(output);
    ASSERT_TRUE(decoded.ok);
    const std::size_t distinct[] = {0, 1, 4, 5, 9};
    const int hundredths[] = {7, 21, 7, 28, 7};
    ASSERT_EQ(decoded.frames.size(), std::size(distinct));
    for (std::size_t n = 0; n < std::size(distinct); ++n) {
      EXPECT_EQ(testing::mismatchesToFiveBits(decoded.frames[n], 40, *frames[distinct[n]]), 0) << n;
      EXPECT_EQ(decoded.frames[n].delayHundredths, hundredths[n]) << n;
    }
  }
}
#endif

}  // namespace
}  // namespace vistrel
