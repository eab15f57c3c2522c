// vistrel-convert's editing options end to end: a small stream with known
// delays, whose frames each carry their number in their colour, is cut,
// sped up, thinned and cropped, and the output is read back with the
// stream reader (and giflib's decoder, and the PNG headers) to see which
// frames came out with which times. Runs in both builds: the Windows tool
// is started under Wine from the Windows test.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_stream/capture_stream_reader.h"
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

bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::u8path(path)); }

constexpr int Width = 40;
constexpr int Height = 20;

// Frame n is n in its red and green (kept exactly by the stream's 16 bits
// and by a GIF's palette) over a pattern that shows where a crop came from.
Pixel pixelOf(int frame, int x, int y) {
  if (x < 4 && y < 4) return makePixel(8 * (frame % 32), 4 * (frame / 32 % 64), 0);
  return makePixel(8 * (x % 32), 4 * y, 8 * ((x + y) % 32));
}

void paint(MemoryBitmap& bitmap, int frame) {
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) rowAddress(bitmap, y)[x] = pixelOf(frame, x, y);
  }
}

int frameNumberOf(Pixel pixel) { return redOf(pixel) / 8 + greenOf(pixel) / 4 * 32; }

// The delays of the synthetic stream: t = 40, 140, 140, 390, 490, 550, 850.
// Frame 2 replaces frame 1 at once, as a title frame's copy does.
const std::vector<int> Delays = {40, 100, 0, 250, 100, 60, 300};

void writeStream(const std::string& path, const std::vector<int>& delays) {
  MemoryBitmap frame(Width, Height, 4);
  // Groups of three frames, so that cuts fall inside groups and on their
  // edges.
  CaptureStreamParameters parameters;
  parameters.width = Width;
  parameters.height = Height;
  parameters.framesPerGroup = 3;
  auto writer = CaptureStreamWriter::create(path, parameters);
  for (std::size_t n = 0; n < delays.size(); ++n) {
    paint(frame, static_cast<int>(n));
    writer->addFrame(&frame, delays[n]);
  }
  ASSERT_TRUE(writer->finish());
}

struct Shown {
  int frame;
  int delay;
  bool operator==(const Shown& other) const { return frame == other.frame && delay == other.delay; }
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << "{" << shown.frame << ", " << shown.delay << "}";
}

// The frames of a stream as (frame number, delay), with its frame size.
struct StreamRead {
  int width = 0;
  int height = 0;
  std::vector<Shown> frames;
  std::vector<std::vector<StoredPixel>> pixels;
};

StreamRead readStream(const std::string& path) {
  StreamRead read;
  auto reader = CaptureStreamReader::open(path);
  while (reader->nextGroup()) {
    const GroupInfo& group = reader->group();
    read.width = group.width;
    read.height = group.height;
    int inGroup = 0;
    while (const StoredPixel* pixels = reader->nextFrame()) {
      read.frames.push_back({frameNumberOf(fromStoredPixel(pixels[0])), group.delays[inGroup++]});
      read.pixels.emplace_back(pixels, pixels + static_cast<std::size_t>(group.width) * group.height);
    }
  }
  EXPECT_EQ(reader->stop(), ReadStop::End) << path;
  return read;
}

class ConvertEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(std::filesystem::u8path(output));
    writeStream(stream, Delays);
  }
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string stream = testing::temporaryPath("editing-" + name + ".vrl");
  std::string output = testing::temporaryPath("editing-" + name + "-out.vrl");
};

TEST_F(ConvertEditingTest, CutsSpeedsAndThinsTheTimeline) {
  const std::vector<Shown> whole = {{0, 40}, {1, 100}, {2, 0}, {3, 250}, {4, 100}, {5, 60}, {6, 300}};
  const struct {
    const char* options;
    std::vector<Shown> expected;
  } cases[] = {
      {"", whole},
      {"--from 0 --to 0.85", whole},
      {"--to 0:00.850", whole},
      // Inside frame 2's time (frame 1, shown for no time, is passed over).
      {"--from 0.2", {{2, 0}, {3, 190}, {4, 100}, {5, 60}, {6, 300}}},
      // On the boundary where frame 3 appears.
      {"--from 0.39", {{3, 0}, {4, 100}, {5, 60}, {6, 300}}},
      // Before the first frame: what is left of the lead-in stays.
      {"--from 0.01", {{0, 30}, {1, 100}, {2, 0}, {3, 250}, {4, 100}, {5, 60}, {6, 300}}},
      // Inside frame 4: it ends at the cut, given again there.
      {"--to 0.5", {{0, 40}, {1, 100}, {2, 0}, {3, 250}, {4, 100}, {4, 10}}},
      // On the boundary where frame 4 appears: frame 4 is not shown.
      {"--to 0.49", {{0, 40}, {1, 100}, {2, 0}, {3, 250}, {3, 100}}},
      // Inside the last frame's span.
      {"--to 0.8", {{0, 40}, {1, 100}, {2, 0}, {3, 250}, {4, 100}, {5, 60}, {5, 250}}},
      {"--from 0.2 --to 0.5", {{2, 0}, {3, 190}, {4, 100}, {4, 10}}},
      {"--from 0.045 --to 0.1", {{0, 0}, {0, 55}}},
      // 850 / 3 = 283.3: the fractions each division drops reach later
      // frames.
      {"--speed 3", {{0, 13}, {1, 33}, {2, 0}, {3, 84}, {4, 33}, {5, 20}, {6, 100}}},
      {"--speed 0.3", {{0, 133}, {1, 333}, {2, 0}, {3, 834}, {4, 333}, {5, 200}, {6, 1000}}},
      {"--speed 2 --from 0.2 --to 0.5", {{2, 0}, {3, 95}, {4, 50}, {4, 5}}},
      // No frame under 100 ms; frame 5 is still on show when frame 4's
      // 100 ms are over, so it appears then.
      {"--max-fps 10", {{0, 40}, {2, 100}, {3, 250}, {4, 100}, {5, 100}, {6, 260}}},
      {"--max-fps 2", {{0, 40}, {4, 500}, {6, 310}}},
      {"--max-fps 1000", {{0, 40}, {2, 100}, {3, 250}, {4, 100}, {5, 60}, {6, 300}}},
      // The cut, then the speed (0, 95, 50, 5), then the rate: frame 3
      // waits for frame 2's 100 ms.
      {"--from 0.2 --to 0.5 --speed 2 --max-fps 10", {{2, 0}, {3, 100}, {4, 50}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::filesystem::remove(std::filesystem::u8path(output));
    const ToolRun run = runConvertTool(std::string(c.options) + " " + inQuotes(stream) + " " + inQuotes(output));
    ASSERT_EQ(run.status, 0) << run.output;
    const StreamRead read = readStream(output);
    EXPECT_EQ(read.frames, c.expected);

    // --info tells the same duration and frame count before converting.
    const ToolRun info = runConvertTool(std::string(c.options) + " --info " + inQuotes(stream));
    EXPECT_EQ(info.status, 0) << info.output;
    long long total = 0;
    for (const Shown& shown : read.frames) total += shown.delay;
    if (*c.options != '\0') {
      char line[96];
      std::snprintf(line, sizeof line, "edited: %lld.%03lld s, %zu frames of 40 x 20 pixels", total / 1000,
                    total % 1000, read.frames.size());
      EXPECT_NE(info.output.find(line), std::string::npos) << line << " in\n" << info.output;
    }
  }
}

// Whole groups before --from are passed over unread: damage inside one of
// them does not reach the output, while a conversion that reads it stops
// there.
TEST_F(ConvertEditingTest, CutFarIntoAStreamReadsNoGroupBeforeIt) {
  // Frames at 100, 200, ... 3000 ms in groups of three.
  writeStream(stream, std::vector<int>(30, 100));
  std::vector<std::uint8_t> bytes = testing::readFileBytes(stream);
  {
    auto reader = CaptureStreamReader::open(stream);
    ASSERT_TRUE(reader->nextGroup());
    ASSERT_TRUE(reader->nextGroup());
    // Inside group 1's payload.
    const std::size_t payload = reader->group().fileOffset + 36 + 4 * 3 + 4;
    for (std::size_t i = payload; i < payload + 6; ++i) bytes[i] ^= 0x5A;
  }
  std::ofstream(stream, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  const ToolRun cut = runConvertTool("--from 1.25 --to 1.5 " + inQuotes(stream) + " " + inQuotes(output));
  ASSERT_EQ(cut.status, 0) << cut.output;
  EXPECT_EQ(readStream(output).frames, (std::vector<Shown>{{11, 0}, {12, 50}, {13, 100}, {13, 100}}));
  const ToolRun whole = runConvertTool(inQuotes(stream) + " " + inQuotes(output));
  EXPECT_EQ(whole.status, 1) << whole.output;
  EXPECT_NE(whole.output.find("group 1"), std::string::npos) << whole.output;
}

// A cut GIF shows the frames for the time the cut left them, the frame
// given again at the cut adding no image; the whole is the cut's length,
// but for the last frame's 10 ms, which go out as the shortest delay that
// players keep, two hundredths.
TEST_F(ConvertEditingTest, CutGifShowsTheKeptTimes) {
  const std::string gif = testing::temporaryPath("editing-cut.gif");
  ASSERT_EQ(runConvertTool("--from 0.2 --to 0.5 " + inQuotes(stream) + " " + inQuotes(gif)).status, 0);
  const testing::DecodedGif decoded = testing::decodeGif(gif);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), 3u);
  const int frames[] = {2, 3, 4};
  const int hundredths[] = {19, 10, 2};
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(frameNumberOf(decoded.frames[n].screen[0]), frames[n]) << n;
    EXPECT_EQ(decoded.frames[n].delayHundredths, hundredths[n]) << n;
  }
  std::filesystem::remove(std::filesystem::u8path(gif));
}

// Raw frames are cut the same way, from a file and from standard input,
// whose length is known only at its end.
TEST_F(ConvertEditingTest, CutsRawInput) {
  const std::string raw = testing::temporaryPath("editing-frames.raw");
  {
    std::ofstream file(raw, std::ios::binary);
    MemoryBitmap frame(Width, Height, 4);
    for (int n = 0; n < 5; ++n) {
      paint(frame, n);
      for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
          const Pixel p = rowAddress(frame, y)[x];
          const char bytes[] = {static_cast<char>(blueOf(p)), static_cast<char>(greenOf(p)),
                                static_cast<char>(redOf(p)), static_cast<char>(alphaOf(p))};
          file.write(bytes, 4);
        }
      }
    }
  }
  // Frames at 0, 100, 200, 300 and 400, each on show for 100 ms.
  for (const char* input : {"file", "-"}) {
    SCOPED_TRACE(input);
    const std::string source = std::string(input) == "-" ? "-" : inQuotes(raw);
    const std::string stdinPath = std::string(input) == "-" ? raw : "";
    std::filesystem::remove(std::filesystem::u8path(output));
    ToolRun run =
        runConvertTool("--raw 40x20 --delay 100 --from 0.25 --to 0.45 " + source + " " + inQuotes(output), stdinPath);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readStream(output).frames, (std::vector<Shown>{{2, 0}, {3, 50}, {4, 100}, {4, 50}}));

    // Past the end: refused, and nothing left behind.
    std::filesystem::remove(std::filesystem::u8path(output));
    run = runConvertTool("--raw 40x20 --delay 100 --to 0.6 " + source + " " + inQuotes(output), stdinPath);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("--to 0.600 s lies past the end of the recording, at 0.500 s"), std::string::npos)
        << run.output;
    EXPECT_FALSE(exists(output));
  }
  std::filesystem::remove(std::filesystem::u8path(raw));
}

TEST_F(ConvertEditingTest, CropsEveryOutputKind) {
  ASSERT_EQ(runConvertTool("--crop 25x12+15+8 --from 0.39 " + inQuotes(stream) + " " + inQuotes(output)).status, 0);
  const StreamRead read = readStream(output);
  ASSERT_EQ(read.width, 25);
  ASSERT_EQ(read.height, 12);
  ASSERT_EQ(read.frames.size(), 4u);
  for (std::size_t n = 0; n < read.pixels.size(); ++n) {
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 25; ++x) {
        ASSERT_EQ(read.pixels[n][static_cast<std::size_t>(y * 25 + x)], toStoredPixel(pixelOf(3, x + 15, y + 8)))
            << n << ": " << x << "," << y;
      }
    }
  }

  // The whole frame and a corner pixel are inside; one more is not.
  EXPECT_EQ(runConvertTool("--crop 40x20+0+0 " + inQuotes(stream) + " " + inQuotes(output)).status, 0);
  EXPECT_EQ(runConvertTool("--crop 1x1+39+19 " + inQuotes(stream) + " " + inQuotes(output)).status, 0);

  const std::string gif = testing::temporaryPath("editing-crop.gif");
  ASSERT_EQ(runConvertTool("--crop 7x5+33+15 " + inQuotes(stream) + " " + inQuotes(gif)).status, 0);
  const testing::DecodedGif decoded = testing::decodeGif(gif);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 7);
  EXPECT_EQ(decoded.height, 5);
  EXPECT_EQ(decoded.frames.back().screen[0] & 0xF8F8F8, pixelOf(6, 33, 15) & 0xF8F8F8);
  std::filesystem::remove(std::filesystem::u8path(gif));

  // PNG frames: one per output frame, each of the crop's size (the IHDR
  // chunk's width and height follow the signature).
  const std::string folder = testing::temporaryPath("editing-frames");
  std::filesystem::remove_all(std::filesystem::u8path(folder));
  const ToolRun frames =
      runConvertTool("--crop 9x3+1+2 --to 0.5 --frames " + inQuotes(folder) + " " + inQuotes(stream));
  ASSERT_EQ(frames.status, 0) << frames.output;
  for (int n = 1; n <= 7; ++n) {
    char file[32];
    std::snprintf(file, sizeof file, "/frame-%06d.png", n);
    const std::vector<std::uint8_t> png = testing::readFileBytes(folder + file);
    if (n == 7) {
      EXPECT_TRUE(png.empty()) << file;
      break;
    }
    ASSERT_GE(png.size(), 24u) << file;
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin() + 16, png.begin() + 24),
              (std::vector<std::uint8_t>{0, 0, 0, 9, 0, 0, 0, 3}))
        << file;
  }
  std::filesystem::remove_all(std::filesystem::u8path(folder));
}

// Every misfit of the options is a usage error (exit 2) told in one
// message, and no output is created.
TEST_F(ConvertEditingTest, RefusesTimesAndRectanglesThatDoNotFit) {
  const struct {
    const char* options;
    const char* message;
  } cases[] = {
      {"--from 0.85", "--from 0.850 s is not before the end of the recording, at 0.850 s"},
      {"--from 2", "--from 2.000 s is not before the end"},
      {"--to 0.851", "--to 0.851 s lies past the end of the recording, at 0.850 s"},
      {"--from 0.5 --to 0.5", "--to (0.500 s) must come after --from (0.500 s)"},
      {"--from 0.5 --to 0.2", "must come after --from"},
      {"--to 0", "--to 0 keeps nothing"},
      {"--to 0.03", "nothing is on show between --from and --to: the first frame appears at 0.040 s"},
      {"--crop 41x20+0+0", "--crop 41x20+0+0 reaches outside the frames of 40 x 20 pixels"},
      {"--crop 1x1+40+0", "reaches outside"},
      {"--crop 10x10+0+11", "reaches outside"},
      {"--crop 0x10+0+0", "--crop needs WIDTHxHEIGHT+X+Y"},
      {"--crop 10x10-1+0", "--crop needs"},
      {"--crop 10x10+0", "--crop needs"},
      {"--from -1", "--from needs a time"},
      {"--from 1:60", "--from needs a time"},
      {"--from 0.0001", "--from needs a time"},
      {"--to 1.", "--to needs a time"},
      {"--to", "--to needs a time"},
      {"--speed 11", "--speed needs a factor from 0.1 to 10"},
      {"--speed 0.05", "--speed needs"},
      {"--speed 1.2345", "--speed needs"},
      {"--max-fps 0", "--max-fps needs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    for (const std::string mode : {"", "--info "}) {
      const ToolRun run = runConvertTool(std::string(c.options) + " " + mode + inQuotes(stream) + " " +
                                         (mode.empty() ? inQuotes(output) : ""));
      EXPECT_EQ(run.status, 2) << mode << run.output;
      EXPECT_NE(run.output.find(c.message), std::string::npos) << mode << run.output;
      // One message, however much usage text follows it.
      EXPECT_EQ(run.output.find("vistrel-convert:", run.output.find("vistrel-convert:") + 1), std::string::npos)
          << run.output;
      EXPECT_FALSE(exists(output));
    }
  }
}

}  // namespace
}  // namespace vistrel
