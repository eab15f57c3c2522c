// vistrel-convert's capture stream modes end to end: a stream written by the
// encoder, whole and cut short, converted to a GIF that giflib decodes, re-
// encoded, and summarised, with the exit status each case must give.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_stream/capture_stream_reader.h"
#include "capture_stream/capture_stream_writer.h"
#include "raster/memory_bitmap.h"
#include "tests/gif/gif_reading.h"

namespace vistrel {
namespace {

// 45 frames make groups of 20, 20 and 5, and 45 times 40 ms is the 1.8 s that --info must print.
// The delay is a multiple of 10 because GIF delays count hundredths of a second.
constexpr int Width = 96;
constexpr int Height = 40;
constexpr int Frames = 45;
constexpr int DelayMs = 40;

struct ToolRun {
  // Stays -1 when the tool could not be started or did not exit by itself, so such a run cannot
  // pass for one that ended with 0 or 1.
  int status = -1;
  std::string output;  // standard output and standard error
};

ToolRun runTool(const std::string& arguments) {
  // The shell runs this line, so arguments may carry a redirection and must quote their own paths;
  // 2>&1 merges the two outputs into the pipe.
  const std::string command = std::string("\"") + VISTREL_CONVERT_TOOL + "\" " + arguments + " 2>&1";
  ToolRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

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

// A file that cannot be opened reads as empty rather than failing.
std::vector<unsigned char> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  // The temporary stream is closed at the end of this statement, so the tool finds the file
  // complete.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Frame i: a grey background with a coloured block that moves, few enough
// colours for a GIF to hold exactly.
void paintFrame(MemoryBitmap& frame, int i) {
  // Clearing first makes the picture depend on i alone, which lets a test paint the expected frame
  // again.
  clearBitmap(&frame, makePixel(200, 200, 200));
  for (int y = 8; y < 24; ++y) {
    // The block moves two pixels a frame and wraps at the right edge: at frame 44 it starts at
    // column 88 and covers 88 to 95 and 0 to 3. Six block colours and the grey make seven.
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
    // Valid for g from 0 to 2: the reader steps from group to group up to g, and the frames are
    // left unread.
    auto reader = CaptureStreamReader::open(stream);
    for (int i = 0; i <= g; ++i) EXPECT_TRUE(reader->nextGroup());
    return reader->group().fileOffset;
  }

  std::string stream;
};

TEST_F(ConvertVrlTest, TruncatedStreamConvertsEveryCompleteGroupToTheGif) {
  std::vector<unsigned char> bytes = readBytes(stream);
  // The cut falls 50 bytes into the third group, which is number 2 counting from 0, so two groups
  // of 20 frames stay whole.
  bytes.resize(groupOffset(2) + 50);
  const std::string cut = testing::temporaryPath("cut.vrl");
  const std::string gif = testing::temporaryPath("cut.gif");
  writeBytes(cut, bytes);

  const ToolRun run = runTool("\"" + cut + "\" \"" + gif + "\"");
  // Status 1 reports the damage although the GIF is still written.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("the file ends inside group 2"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("40 whole frames written"), std::string::npos) << run.output;
  EXPECT_EQ(messagesIn(run.output), 1) << run.output;

  const testing::DecodedGif decoded = testing::decodeGif(gif);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), 40u);
  MemoryBitmap expected(Width, Height, 4);
  for (int i = 0; i < 40; ++i) {
    paintFrame(expected, i);
    EXPECT_EQ(decoded.frames[static_cast<std::size_t>(i)].delayHundredths, DelayMs / 10) << "frame " << i;
    const std::vector<Pixel>& screen = decoded.frames[static_cast<std::size_t>(i)].screen;
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        // The stream keeps 16 bits per pixel, so the expected colour takes the same way down and
        // back before it is compared; the mask leaves out the top byte.
        const Pixel want = fromStoredPixel(toStoredPixel(rowAddress(expected, y)[x])) & 0xFFFFFF;
        ASSERT_EQ(screen[static_cast<std::size_t>(y * Width + x)] & 0xFFFFFF, want) << i << ": " << x << "," << y;
      }
    }
  }
}

TEST_F(ConvertVrlTest, ReencodingGivesTheSameBytes) {
  const std::string again = testing::temporaryPath("again.vrl");
  EXPECT_EQ(runTool("\"" + stream + "\" \"" + again + "\"").status, 0);
  // Equal bytes mean that the delays, the grouping and the compression come out the same when the
  // decoded frames are encoded a second time.
  EXPECT_EQ(readBytes(again), readBytes(stream));
}

TEST_F(ConvertVrlTest, InfoSummarisesAndReportsDamage) {
  const ToolRun whole = runTool("--info \"" + stream + "\"");
  EXPECT_EQ(whole.status, 0);
  for (const char* line : {"size: 96 x 40 pixels", "groups: 3", "frames: 45", "duration: 1.800 s", "damage: none"}) {
    EXPECT_NE(whole.output.find(line), std::string::npos) << line << " in\n" << whole.output;
  }

  std::vector<unsigned char> bytes = readBytes(stream);
  // Inverting the first byte breaks the magic of group 1, so the 20 frames of group 0 are what
  // remains.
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
  // A frame takes 96 x 40 x 4 = 15,360 bytes, so the extra 7 begin a second frame that is not
  // finished. Frames are counted from 1 in that message, groups from 0.
  writeBytes(raw, std::vector<unsigned char>(Width * Height * 4 + 7, 0x41));
  const std::string noFolder = testing::temporaryPath("no-such-folder");
  struct Case {
    std::string arguments;
    const char* message;
  };
  const Case cases[] = {
      {"\"" + junk + "\" \"" + gif + "\"", "does not start with the group magic"},
      {"no-such-file.vrl \"" + gif + "\"", "no-such-file.vrl: the file could not be opened"},
      {"--raw 96x40 --delay 40 no-such-file.raw \"" + gif + "\"", "no-such-file.raw: the file could not be opened"},
      {"--raw 96x40 --delay 40 \"" + raw + "\" \"" + gif + "\"", "ends inside frame 2"},
      {"--raw 96x40 --delay 40 - \"" + gif + "\" < /dev/null", "standard input holds no frame"},
      {"\"" + stream + "\" \"" + noFolder + "/out.gif\"", "out.gif: the file could not be created"},
      {"\"" + stream + "\" \"" + noFolder + "/out.vrl\"", "out.vrl: the file could not be opened"},
      {"--info", "--info takes one INPUT.vrl"},
      {"\"" + stream + "\" out.png", "the output must be a .gif or .vrl file"},
  };
  for (const Case& c : cases) {
    const ToolRun run = runTool(c.arguments);
    // runTool's -1 would pass this check too; the message check after it shows that the tool ran.
    EXPECT_NE(run.status, 0) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ":\n" << run.output;
    EXPECT_EQ(messagesIn(run.output), 1) << c.arguments << ":\n" << run.output;
  }
}

}  // namespace
}  // namespace vistrel
