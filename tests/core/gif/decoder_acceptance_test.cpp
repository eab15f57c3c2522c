// GIFs that vistrel-convert writes, read back by decoders that share no code
// with giflib: ImageMagick's identify, ffmpeg and Pillow. Each test skips
// when its decoder is not installed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/core/gif/gif_reading.h"
#include "tests/core/gif/gif_test_frames.h"

namespace vistrel {
namespace {

using testing::makeFrame;

// Checks converted GIFs against the pictures they were made from, once with the transparency
// option off and once with it on. SetUp writes the scene as raw frames and runs the converter on
// them, so each test body starts with a finished GIF. The ffmpeg and Pillow tests have the decoder
// write packed RGB frames to a file, which expectFramesMatch compares with the scene's distinct
// frames. The ImageMagick test compares a text listing of sizes and delays instead.
constexpr int Width = 48;
constexpr int Height = 32;

// system() answers a wait status, not an exit code, so it has to be unpacked. A command that did
// not exit normally gives -1, which no caller here takes for success.
int exitStatus(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool available(const std::string& probe) { return exitStatus(probe + " >/dev/null 2>&1") == 0; }

// Single quotes keep the shell from interpreting the text, which must therefore not contain a
// single quote itself.
std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// Scrolling text lines under a title bar, and a window that moves: the
// frames repeat now and then, and every frame fits one palette.
std::vector<std::unique_ptr<MemoryBitmap>> scene() {
  std::vector<std::unique_ptr<MemoryBitmap>> frames;
  // An equal step draws an equal picture, so indices 2, 5 and 6 repeat the frame before them.
  // distinctFrames and the delays expected from identify depend on this list and must change with
  // it.
  const int steps[] = {0, 1, 1, 2, 3, 3, 3, 4, 5, 6};
  for (int step : steps) {
    frames.push_back(makeFrame(Width, Height, [step](int x, int y) {
      if (y < 5) return makePixel(0x10, 0x40, 0x90 + x);
      // The window is 14 by 12 pixels and moves right by 2 per step; at step 6 it covers columns
      // 32 to 45, still inside the width of 48.
      if (x >= 2 * step + 20 && x < 2 * step + 34 && y >= 14 && y < 26) {
        return x == 2 * step + 20 || y == 14 ? makePixel(0x80, 0x80, 0x80) : makePixel(0xD0, 0xC8, 0xB0);
      }
      // The text moves up 2 pixels per step: 4 rows of text, then 2 blank ones. The term with line
      // / 6 shifts the pattern from one text line to the next.
      const int line = y + step * 2;
      if (line % 6 < 4 && (x * 7 + line / 6 * 13) % 10 < 4) return makePixel(0x10, 0x10, 0x10);
      return makePixel(0xFA, 0xFA, 0xF8);
    }));
  }
  return frames;
}

// The frames a viewer shows: the scene without its repeats.
std::vector<std::size_t> distinctFrames() { return {0, 1, 3, 4, 7, 8, 9}; }

class DecoderAcceptanceTest : public ::testing::TestWithParam<bool> {
 protected:
  // The on and off runs get separate file names, so neither overwrites the other's files. The
  // paths below are built from this one, so it must be declared first.
  std::string stem = testing::temporaryPath(std::string("accept-") + (GetParam() ? "on" : "off"));
  std::string raw = stem + ".raw";
  std::string gif = stem + ".gif";
  std::string decoded = stem + ".rgb";
  std::vector<std::unique_ptr<MemoryBitmap>> frames = scene();

  void SetUp() override {
    std::FILE* file = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (const auto& frame : frames) {
      for (int y = 0; y < Height; ++y) std::fwrite(rowAddress(*frame, y), 4, Width, file);
    }
    std::fclose(file);
    ASSERT_EQ(exitStatus(std::string(VISTREL_CONVERT_TOOL) + (GetParam() ? " --transparency" : "") + " --raw " +
                         std::to_string(Width) + "x" + std::to_string(Height) + " --delay 80 " + inQuotes(raw) + " " +
                         inQuotes(gif)),
              0);
  }
  void TearDown() override {
    for (const std::string& path : {raw, gif, decoded}) std::remove(path.c_str());
  }

  // Compares the decoder's composited frames, as packed RGB, with the scene.
  void expectFramesMatch(const std::string& decoder) {
    const std::vector<std::uint8_t> bytes = testing::readFileBytes(decoded);
    const std::size_t frameBytes = static_cast<std::size_t>(Width) * Height * 3;
    const std::vector<std::size_t> expected = distinctFrames();
    // Seven frames of 48 * 32 * 3 = 4608 bytes make 32256. This catches missing or extra frames
    // and keeps the indexing below within the data.
    ASSERT_EQ(bytes.size(), frameBytes * expected.size()) << decoder;
    for (std::size_t n = 0; n < expected.size(); ++n) {
      int mismatches = 0;
      for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
          const std::uint8_t* rgb = &bytes[n * frameBytes + static_cast<std::size_t>(y * Width + x) * 3];
          // Both sides are cut to the upper five bits of each channel, so 0xFA and 0xF8 count as
          // equal.
          const Pixel got = makePixel(rgb[0], rgb[1], rgb[2], 0) & 0xF8F8F8;
          mismatches += got != (rowAddress(*frames[expected[n]], y)[x] & 0xF8F8F8);
        }
      }
      EXPECT_EQ(mismatches, 0) << decoder << " frame " << n;
    }
  }
};

TEST_P(DecoderAcceptanceTest, ImageMagickIdentifiesEveryFrame) {
  if (!available("identify -version")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  // Reuses the decoded path for the text listing, so TearDown removes it as well.
  const std::string listing = decoded;
  ASSERT_EQ(exitStatus("identify -format '%W %H %T\\n' " + inQuotes(gif) + " > " + inQuotes(listing)), 0);
  const std::vector<std::uint8_t> bytes = testing::readFileBytes(listing);
  const std::string text(bytes.begin(), bytes.end());
  // Delays are in hundredths of a second: 80 ms is 8, the picture held for two frames shows 16 and
  // the one held for three shows 24. The size is the full canvas on each line, even where a frame
  // stores a smaller rectangle.
  EXPECT_EQ(text, "48 32 8\n48 32 16\n48 32 8\n48 32 24\n48 32 8\n48 32 8\n48 32 8\n");
}

TEST_P(DecoderAcceptanceTest, FfmpegDecodesTheFramesAsWritten) {
  if (!available("ffmpeg -version")) GTEST_SKIP() << "ffmpeg is not installed";
  // Passthrough writes each decoded frame once; filling a constant rate would repeat the frames
  // with longer delays and break the size check.
  ASSERT_EQ(exitStatus("ffmpeg -v error -y -i " + inQuotes(gif) + " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 " +
                       inQuotes(decoded)),
            0);
  expectFramesMatch("ffmpeg");
}

TEST_P(DecoderAcceptanceTest, PillowDecodesTheFramesAsWritten) {
  const std::string python = VISTREL_PYTHON3;
  if (python.empty() || !available(python + " -c 'import PIL'")) GTEST_SKIP() << "Python's Pillow is not installed";
  const std::string script =
      "import sys\n"
      "from PIL import Image, ImageSequence\n"
      "image = Image.open(sys.argv[1])\n"
      "with open(sys.argv[2], 'wb') as out:\n"
      "    for frame in ImageSequence.Iterator(image):\n"
      "        out.write(frame.convert('RGB').tobytes())\n";
  const std::string scriptPath = stem + ".py";
  std::FILE* file = std::fopen(scriptPath.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs(script.c_str(), file);
  std::fclose(file);
  // The status is kept so that the script, which TearDown does not know about, is removed before a
  // failed assertion can leave the test.
  const int status = exitStatus(python + " " + inQuotes(scriptPath) + " " + inQuotes(gif) + " " + inQuotes(decoded));
  std::remove(scriptPath.c_str());
  ASSERT_EQ(status, 0);
  expectFramesMatch("Pillow");
}

INSTANTIATE_TEST_SUITE_P(Transparency, DecoderAcceptanceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace vistrel
