// vistrel-convert's capture stream modes end to end: a stream written by the
// encoder, whole and cut short, converted to a GIF that giflib decodes, re-
// encoded, and summarised, with the exit status each case must give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_stream/capture_stream_reader.h"
#include "capture_stream/capture_stream_writer.h"
#include "raster/memory_bitmap.h"
#include "tests/core/gif/gif_reading.h"
#include "tests/support/tool_run.h"
#include "tests/tools/convert/convert_tool.h"

namespace vistrel {
namespace {

constexpr int Width = 96;
constexpr int Height = 40;
constexpr int Frames = 45;
constexpr int DelayMs = 40;

using testing::ToolRun;

ToolRun runTool(const std::string& arguments) { return testing::runTool(VISTREL_CONVERT_TOOL, arguments); }

// The messages the tool printed: each begins with its name and a colon (the
// usage text that may follow one does not).
int messagesIn(const std::string& output) {
  int messages = 0;
  for (std::size_t at = output.find("vistrel-convert:"); at != std::string::npos;
       at = output.find("vistrel-convert:", at + 1)) {
    ++messages;
  }
  return messages;
}

std::vector<unsigned char> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Frame i: a grey background with a coloured block that moves, few enough
// colours for a GIF to hold exactly.
void paintFrame(MemoryBitmap& frame, int i) {
  clearBitmap(&frame, makePixel(200, 200, 200));
  for (int y = 8; y < 24; ++y) {
    for (int x = 0; x < 12; ++x) rowAddress(frame, y)[(i * 2 + x) % Width] = makePixel(255, 40 * (i % 6), 0);
  }
}

class ConvertVrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stream = testing::temporaryPath("stream.vrl");
    MemoryBitmap frame(Width, Height, 4);
    auto writer = CaptureStreamWriter::create(stream, {Width, Height});
    for (int i = 0; i < Frames; ++i) {
      paintFrame(frame, i);
      writer->addFrame(&frame, DelayMs);
    }
    ASSERT_TRUE(writer->finish());
  }

  // The offset at which group g starts.
  std::uint64_t groupOffset(int g) {
    auto reader = CaptureStreamReader::open(stream);
    for (int i = 0; i <= g; ++i) EXPECT_TRUE(reader->nextGroup());
    return reader->group().fileOffset;
  }

  std::string stream;
};

TEST_F(ConvertVrlTest, TruncatedStreamConvertsEveryCompleteGroupToTheGif) {
  std::vector<unsigned char> bytes = readBytes(stream);
  bytes.resize(groupOffset(2) + 50);
  const std::string cut = testing::temporaryPath("cut.vrl");
  const std::string gif = testing::temporaryPath("cut.gif");
  writeBytes(cut, bytes);

  const ToolRun run = runTool("\"" + cut + "\" \"" + gif + "\"");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("the file ends inside group 2"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("40 whole frames written"), std::string::npos) << run.output;
  EXPECT_EQ(messagesIn(run.output), 1) << run.output;

  const testing::DecodedGif decoded = testing::decodeGif(gif);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), 40u);
  MemoryBitmap expected(Width, Height, 4);
  // The first frame is on show from the start, through the time before it;
  // the stream's timeline ends as its last frame appears, which is then
  // shown for the shortest delay players keep.
  for (int i = 0; i < 40; ++i) {
    paintFrame(expected, i);
    const int hundredths = i == 0 ? 2 * DelayMs / 10 : i == 39 ? 2 : DelayMs / 10;
    EXPECT_EQ(decoded.frames[static_cast<std::size_t>(i)].delayHundredths, hundredths) << "frame " << i;
    const std::vector<Pixel>& screen = decoded.frames[static_cast<std::size_t>(i)].screen;
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        const Pixel want = fromStoredPixel(toStoredPixel(rowAddress(expected, y)[x])) & 0xFFFFFF;
        ASSERT_EQ(screen[static_cast<std::size_t>(y * Width + x)] & 0xFFFFFF, want) << i << ": " << x << "," << y;
      }
    }
  }
}

TEST_F(ConvertVrlTest, ReencodingGivesTheSameBytes) {
  const std::string again = testing::temporaryPath("again.vrl");
  EXPECT_EQ(runTool("\"" + stream + "\" \"" + again + "\"").status, 0);
  EXPECT_EQ(readBytes(again), readBytes(stream));
}

TEST_F(ConvertVrlTest, InfoSummarisesAndReportsDamage) {
  const ToolRun whole = runTool("--info \"" + stream + "\"");
  EXPECT_EQ(whole.status, 0);
  for (const char* line :
       {"size: 96 x 40 pixels", "pixels: 16-bit", "groups: 3", "frames: 45", "duration: 1.800 s", "damage: none"}) {
    EXPECT_NE(whole.output.find(line), std::string::npos) << line << " in\n" << whole.output;
  }

  std::vector<unsigned char> bytes = readBytes(stream);
  bytes[groupOffset(1)] ^= 0xFF;
  const std::string broken = testing::temporaryPath("broken.vrl");
  writeBytes(broken, bytes);
  const ToolRun damaged = runTool("--info \"" + broken + "\"");
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.output.find("frames: 20"), std::string::npos) << damaged.output;
  EXPECT_NE(damaged.output.find("corrupt"), std::string::npos) << damaged.output;
}

// Every failure is told in one message, the precise reason, never followed
// by a second, vaguer one.
TEST_F(ConvertVrlTest, BadInputFailsWithOneMessage) {
  const std::string junk = testing::temporaryPath("junk.vrl");
  writeBytes(junk, std::vector<unsigned char>(100, 0x41));
  const std::string gif = testing::temporaryPath("junk.gif");
  const std::string raw = testing::temporaryPath("short.raw");
  writeBytes(raw, std::vector<unsigned char>(Width * Height * 4 + 7, 0x41));
  const std::string noFolder = testing::temporaryPath("no-such-folder");
  // The system's own reason (Wine's text is its own).
#if defined(_WIN32)
  const std::string noEntry = "";
#else
  const std::string noEntry = std::strerror(ENOENT);
#endif
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"\"" + junk + "\" \"" + gif + "\"", "does not start with the group magic"},
      {"no-such-file.vrl \"" + gif + "\"", "no-such-file.vrl: the file could not be opened"},
      {"--raw 96x40 --delay 40 no-such-file.raw \"" + gif + "\"", "no-such-file.raw: the file could not be opened"},
      {"--raw 96x40 --delay 40 \"" + raw + "\" \"" + gif + "\"", "ends inside frame 2"},
      {"--raw 96x40 --delay 40 - \"" + gif + "\" < /dev/null", "standard input holds no frame"},
      {"\"" + stream + "\" \"" + noFolder + "/out.gif\"", "out.gif: the file could not be created (" + noEntry},
      {"\"" + stream + "\" \"" + noFolder + "/out.vrl\"", "out.vrl: the file could not be created (" + noEntry},
      {"--info", "--info takes one INPUT.vrl"},
      {"\"" + stream + "\" \"" + noFolder + "/out.webm\"", "out.webm: the file could not be created (" + noEntry},
      {"\"" + stream + "\" out.png", "the output must be a .gif, .vrl or .webm file"},
  };
  for (const Case& c : cases) {
    const ToolRun run = runTool(c.arguments);
    EXPECT_NE(run.status, 0) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ":\n" << run.output;
    EXPECT_EQ(messagesIn(run.output), 1) << c.arguments << ":\n" << run.output;
  }
}

bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::u8path(path)); }

// The frames of a .vrl as the reader gives them, and how it stops.
struct StreamContents {
  int frames = 0;
  ReadStop stop = ReadStop::None;
};

StreamContents readStream(const std::string& path) {
  StreamContents contents;
  auto reader = CaptureStreamReader::open(path);
  while (reader->nextGroup()) {
    while (reader->nextFrameBytes() != nullptr) ++contents.frames;
  }
  contents.stop = reader->stop();
  return contents;
}

// A header of 32768 x 32767 frames of 1 x 1 tiles, whose two-megabyte
// payload the file does not hold: the frame size alone must refuse it,
// before any output exists.
TEST_F(ConvertVrlTest, FramesOverTheBitmapLimitAreRefusedBeforeAnyOutputExists) {
  const std::uint32_t frameBytes = 2u * 32768u * 32767u;
  const std::uint32_t header[] = {0x5A3D7E29, 16, 32768, 32767, 1, 1, 1, frameBytes / 1032 + 1, frameBytes, 33};
  std::vector<unsigned char> bytes(sizeof header + 64, 0);
  std::memcpy(bytes.data(), header, sizeof header);
  const std::string huge = testing::temporaryPath("huge.vrl");
  writeBytes(huge, bytes);
  for (const char* name : {"huge.gif", "huge-again.vrl"}) {
    const std::string output = testing::temporaryPath(name);
    std::filesystem::remove(output);
    const ToolRun run = runTool("\"" + huge + "\" \"" + output + "\"");
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_NE(run.output.find("huge.vrl: group 0 at offset 0: frames of 32768 x 32767 pixels exceed the 1 GiB limit"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(messagesIn(run.output), 1) << run.output;
    EXPECT_FALSE(exists(output)) << name;
  }
  // --info rebuilds no frame, so only the missing payload stops it.
  const ToolRun info = runTool("--info \"" + huge + "\"");
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.output.find("the file ends inside group 0"), std::string::npos) << info.output;
}

// An output that would hold no frame never takes the place of the file at
// its name, and the message says so.
TEST_F(ConvertVrlTest, ConversionThatGetsNoFrameLeavesTheFileAtItsNameAlone) {
  const std::string shortRaw = testing::temporaryPath("shorter-than-a-frame.raw");
  writeBytes(shortRaw, std::vector<unsigned char>(Width * Height * 4 - 1, 0x41));
  struct Case {
    const char* output;
    std::string input;
    const char* message;
  };
  const Case cases[] = {
      {"none.gif", "\"" + shortRaw + "\"", "ends inside frame 1"},
      {"none.vrl", "\"" + shortRaw + "\"", "ends inside frame 1"},
      {"empty.gif", "- < /dev/null", "standard input holds no frame"},
      {"empty.vrl", "- < /dev/null", "standard input holds no frame"},
  };
  for (const Case& c : cases) {
    const std::string output = testing::temporaryPath(c.output);
    writeBytes(output, {1, 2, 3});
    const ToolRun converted = runTool("--raw 96x40 --delay 40 " + c.input + " \"" + output + "\"");
    EXPECT_EQ(converted.status, 1) << c.output << ":\n" << converted.output;
    EXPECT_NE(converted.output.find(c.message), std::string::npos) << c.output << ":\n" << converted.output;
    EXPECT_NE(converted.output.find(output + " was not written"), std::string::npos) << converted.output;
    EXPECT_EQ(messagesIn(converted.output), 1) << converted.output;
    EXPECT_EQ(readBytes(output), (std::vector<unsigned char>{1, 2, 3})) << c.output;
    EXPECT_EQ(testing::partialFilesOf(output), std::vector<std::string>{});
  }
}

// Damage inside a later group keeps the frames of every group before it, in
// a GIF and in a re-encoded stream alike, and the exit status says the input
// was damaged.
TEST_F(ConvertVrlTest, DamagedStreamKeepsTheFramesOfItsCompleteGroups) {
  for (int damaged : {1, 2}) {
    std::vector<unsigned char> bytes = readBytes(stream);
    // Inside the payload, past the header and its delays.
    const std::size_t payload = groupOffset(damaged) + 36 + 4 * 20 + 8;
    for (std::size_t i = payload; i < payload + 8 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    const std::string broken = testing::temporaryPath("broken-group-" + std::to_string(damaged) + ".vrl");
    writeBytes(broken, bytes);
    const int kept = 20 * damaged;
    const std::string words = std::to_string(kept) + " whole frames written";

    const std::string gif = testing::temporaryPath("partial.gif");
    const ToolRun toGif = runTool("\"" + broken + "\" \"" + gif + "\"");
    EXPECT_EQ(toGif.status, 1) << toGif.output;
    EXPECT_NE(toGif.output.find("group " + std::to_string(damaged)), std::string::npos) << toGif.output;
    EXPECT_NE(toGif.output.find("corrupt"), std::string::npos) << toGif.output;
    EXPECT_NE(toGif.output.find(words), std::string::npos) << toGif.output;
    EXPECT_EQ(messagesIn(toGif.output), 1) << toGif.output;
    const testing::DecodedGif decoded = testing::decodeGif(gif);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.frames.size(), static_cast<std::size_t>(kept));

    const std::string vrl = testing::temporaryPath("partial.vrl");
    const ToolRun toVrl = runTool("\"" + broken + "\" \"" + vrl + "\"");
    EXPECT_EQ(toVrl.status, 1) << toVrl.output;
    EXPECT_NE(toVrl.output.find(words), std::string::npos) << toVrl.output;
    const StreamContents written = readStream(vrl);
    EXPECT_EQ(written.frames, kept);
    EXPECT_EQ(written.stop, ReadStop::End);
  }
}

// Frame i of a 24-bit stream: colours whose low bits 16-bit pixels would
// lose, a gradient row among them, but fewer than a GIF frame's 256.
void paintExactFrame(MemoryBitmap& frame, int i) {
  clearBitmap(&frame, makePixel(201, 199, 203));
  for (int y = 8; y < 24; ++y) {
    for (int x = 0; x < 12; ++x) rowAddress(frame, y)[(i * 2 + x) % Width] = makePixel(253, 37 * (i % 6) + 1, 5);
  }
  for (int x = 0; x < Width; ++x) rowAddress(frame, 30 + i % 5)[x] = makePixel(x * 2 + 1, 77, 130 + i);
}

// Every output takes a 24-bit stream's frames at full precision: --frames
// PNGs, as ffmpeg decodes them, hold every pixel exactly, and the GIF shows
// what the frames give as raw input; re-encoding with --exact-colours gives
// the same bytes, and an edit keeps 24 bits unasked; --info names the format.
TEST(ConvertExactColours, TwentyFourBitStreamsConvertExactly) {
  constexpr int ExactFrames = 25;
  const std::string exact = testing::temporaryPath("exact.vrl");
  {
    CaptureStreamParameters parameters{Width, Height};
    parameters.pixelFormat = PixelFormat::Rgb24;
    auto writer = CaptureStreamWriter::create(exact, parameters);
    MemoryBitmap frame(Width, Height, 4);
    for (int i = 0; i < ExactFrames; ++i) {
      paintExactFrame(frame, i);
      writer->addFrame(&frame, DelayMs);
    }
    ASSERT_TRUE(writer->finish());
  }
  const ToolRun info = runTool("--info \"" + exact + "\"");
  EXPECT_NE(info.output.find("pixels: 24-bit (exact colours)"), std::string::npos) << info.output;

  const std::string again = testing::temporaryPath("exact-again.vrl");
  ASSERT_EQ(runTool("--exact-colours \"" + exact + "\" \"" + again + "\"").status, 0);
  EXPECT_TRUE(readBytes(again) == readBytes(exact));
  const std::string kept = testing::temporaryPath("exact-kept.vrl");
  ASSERT_EQ(runTool("--to 0.5 \"" + exact + "\" \"" + kept + "\"").status, 0);
  EXPECT_NE(runTool("--info \"" + kept + "\"").output.find("pixels: 24-bit"), std::string::npos);

  MemoryBitmap expected(Width, Height, 4);
  const auto expectExact = [&](int i, const auto& pixelAt, const char* what) {
    paintExactFrame(expected, i);
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        ASSERT_EQ(pixelAt(x, y), rowAddress(expected, y)[x] & 0xFFFFFF) << what << " " << i << ": " << x << "," << y;
      }
    }
  };

  // The GIF writer's palette is its own: the GIF of the stream must show
  // what the frames themselves give.
  const std::string raw = testing::temporaryPath("exact-frames.bgra");
  {
    std::vector<unsigned char> bytes;
    MemoryBitmap frame(Width, Height, 4);
    for (int i = 0; i < ExactFrames; ++i) {
      paintExactFrame(frame, i);
      for (int y = 0; y < Height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(rowAddress(frame, y));
        bytes.insert(bytes.end(), row, row + Width * 4);
      }
    }
    writeBytes(raw, bytes);
  }
  const std::string gif = testing::temporaryPath("exact.gif");
  const std::string rawGif = testing::temporaryPath("exact-raw.gif");
  ASSERT_EQ(runTool("\"" + exact + "\" \"" + gif + "\"").status, 0);
  ASSERT_EQ(runTool("--raw 96x40 --delay 40 \"" + raw + "\" \"" + rawGif + "\"").status, 0);
  // Timing aside (a stream's frames carry their own), the pictures are the
  // same, in the same order.
  const auto pictures = [](const std::string& path) {
    std::vector<std::vector<Pixel>> shown;
    for (const auto& frame : testing::decodeGif(path).frames) {
      if (shown.empty() || frame.screen != shown.back()) shown.push_back(frame.screen);
    }
    return shown;
  };
  const std::vector<std::vector<Pixel>> fromStream = pictures(gif);
  EXPECT_EQ(fromStream.size(), static_cast<std::size_t>(ExactFrames));
  EXPECT_TRUE(fromStream == pictures(rawGif));

  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string frames = testing::temporaryPath("exact-frames");
  std::filesystem::remove_all(frames);
  ASSERT_EQ(runTool("--frames \"" + frames + "\" \"" + exact + "\"").status, 0);
  const std::string decoded = testing::temporaryPath("exact-frames.rgb");
  ASSERT_EQ(std::system(("ffmpeg -v error -y -i \"" + frames + "/frame-%06d.png\" -f rawvideo -pix_fmt rgb24 \"" +
                         decoded + "\"")
                            .c_str()),
            0);
  const std::vector<unsigned char> rgb = readBytes(decoded);
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(ExactFrames * Width * Height * 3));
  for (int i = 0; i < ExactFrames; ++i) {
    expectExact(
        i,
        [&](int x, int y) {
          const unsigned char* at = &rgb[(static_cast<std::size_t>(i * Height + y) * Width + x) * 3];
          return makePixel(at[0], at[1], at[2]) & 0xFFFFFF;
        },
        "PNG");
  }
}

}  // namespace
}  // namespace vistrel
