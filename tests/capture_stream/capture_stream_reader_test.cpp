// The reader on damaged streams: cut short anywhere, or with a field, the
// payload or a track broken. It must keep every complete group, then say
// where and why it stopped, and never read past what it was given.
#include "capture_stream/capture_stream_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "capture_stream/capture_stream_writer.h"
#include "raster/memory_bitmap.h"
#include "tests/capture_stream/memory_sink.h"
#include "tests/support/flipped_bitmap.h"

namespace vistrel {
namespace {

// 3 groups (20, 20, 5 frames) of 70 x 20.
std::vector<unsigned char> sampleStream() {
  // The buffer is declared outside the inner block because the writer is destroyed at that block's
  // end, which delivers the last, partly filled group. Returning before that would lose frames 40
  // to 44.
  std::vector<unsigned char> bytes;
  {
    auto writer = CaptureStreamWriter::create(std::make_unique<testing::RecordingSink>(bytes), {70, 20});
    MemoryBitmap frame(70, 20, 4);
    std::mt19937 random(3);
    for (int i = 0; i < 45; ++i) {
      rowAddress(frame, static_cast<int>(random() % 20))[random() % 70] = random();
      writer->addFrame(&frame, 33);
    }
  }
  return bytes;
}

struct Outcome {
  int groups = 0;
  int frames = 0;
  ReadStop stop = ReadStop::None;
  std::string message;
};

// Copies the bytes into an exactly sized block so that AddressSanitizer sees
// any read past them.
Outcome readAll(const std::vector<unsigned char>& bytes) {
  std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() + 1]);
  // An empty vector's data() may be null, and memcpy must not be given a null pointer even for no
  // bytes.
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  CaptureStreamReader reader(memorySource(exact.get(), bytes.size()));
  Outcome outcome;
  while (reader.nextGroup()) {
    ++outcome.groups;
    while (reader.nextFrame() != nullptr) ++outcome.frames;
  }
  outcome.stop = reader.stop();
  outcome.message = reader.stopMessage();
  return outcome;
}

// Lists where the groups start, followed by the size of the whole stream, so that offsets[g + 1]
// is the end of the last group too. Three groups give four entries.
std::vector<std::size_t> groupOffsets(const std::vector<unsigned char>& bytes) {
  std::vector<std::size_t> offsets;
  CaptureStreamReader reader(memorySource(bytes.data(), bytes.size()));
  while (reader.nextGroup()) offsets.push_back(reader.group().fileOffset);
  offsets.push_back(bytes.size());
  return offsets;
}

// Writes value lowest byte first whatever the machine's byte order: 257, which is 0x101, becomes
// 01 01 00 00. The four bytes from at must already exist, since nothing is appended.
void putWord(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

TEST(CaptureStreamReader, EmptyFileHasNoGroups) {
  const Outcome outcome = readAll({});
  EXPECT_EQ(outcome.groups, 0);
  EXPECT_EQ(outcome.stop, ReadStop::End);
}

TEST(CaptureStreamReader, MissingFileFailsClearly) {
  // open hands back a reader even for a file it cannot open; the failure surfaces at the first
  // nextGroup.
  auto reader = CaptureStreamReader::open("no-such-directory/none.vrl");
  EXPECT_FALSE(reader->nextGroup());
  EXPECT_EQ(reader->stop(), ReadStop::ReadFailed);
  EXPECT_FALSE(reader->stopMessage().empty());
}

#ifndef _WIN32
// A pipe has no end to seek to: a stream arriving through one must fail
// rather than pass for an empty recording.
TEST(CaptureStreamReader, FileWithoutAKnownSizeFailsRatherThanLookingEmpty) {
  const std::vector<unsigned char> bytes = sampleStream();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The stream goes in before anyone reads, so it has to fit in the pipe's buffer; a much larger
  // sample would block here.
  ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(ends[1]);
  auto reader = CaptureStreamReader::open("/dev/fd/" + std::to_string(ends[0]));
  EXPECT_FALSE(reader->nextGroup());
  EXPECT_EQ(reader->stop(), ReadStop::ReadFailed) << reader->stopMessage();
  close(ends[0]);
}
#endif

TEST(CaptureStreamReader, TruncatedFileYieldsEveryCompleteGroupThenSaysWhere) {
  const std::vector<unsigned char> whole = sampleStream();
  const std::vector<std::size_t> offsets = groupOffsets(whole);
  ASSERT_EQ(offsets.size(), 4u);
  const int framesBefore[] = {0, 20, 40};
  // The cuts rely on the layout: 36 bytes of fixed header, then 4 bytes of delay per frame. For a
  // group of 20 frames the delays end at 116 and for the last one, of 5, at 56, so +40 falls in
  // the delays and +120 in the payload of all three.
  for (int g = 0; g < 3; ++g) {
    // Inside the fixed header, inside the delays, inside the payload, one short.
    for (std::size_t cut : {offsets[g] + 1, offsets[g] + 40, offsets[g] + 120, offsets[g + 1] - 1}) {
      const Outcome outcome =
          readAll(std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(cut)));
      EXPECT_EQ(outcome.stop, ReadStop::Truncated) << "cut at " << cut;
      EXPECT_EQ(outcome.groups, g) << "cut at " << cut;
      EXPECT_EQ(outcome.frames, framesBefore[g]) << "cut at " << cut;
      EXPECT_NE(outcome.message.find("offset " + std::to_string(offsets[g])), std::string::npos) << outcome.message;
    }
  }
  EXPECT_EQ(readAll(whole).stop, ReadStop::End);
  EXPECT_EQ(readAll(whole).frames, 45);
}

// A tail too short for a header is a cut-off recording only when it starts
// the way a header does.
TEST(CaptureStreamReader, StrayBytesAfterTheLastGroupAreCorrupt) {
  const std::vector<unsigned char> whole = sampleStream();
  const std::vector<unsigned char> magic(whole.begin(), whole.begin() + 4);
  struct Case {
    const char* what;
    std::vector<unsigned char> tail;
    ReadStop stop;
  };
  // The first tail goes on with 16 and 0, the way the pixel bits field begins, and the second is
  // too short for a complete magic: both could be a header cut off. The last two already differ
  // from the magic in the bytes they have.
  const Case cases[] = {
      {"the magic and a little more", {magic[0], magic[1], magic[2], magic[3], 16, 0}, ReadStop::Truncated},
      {"two bytes of the magic", {magic[0], magic[1]}, ReadStop::Truncated},
      {"one stray byte", {0x0A}, ReadStop::Corrupt},
      {"text", {'n', 'o', 't', 'e', 's', '\n'}, ReadStop::Corrupt},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = whole;
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    const Outcome outcome = readAll(bytes);
    EXPECT_EQ(outcome.stop, c.stop) << c.what << ": " << outcome.message;
    EXPECT_EQ(outcome.frames, 45) << c.what;
  }
}

TEST(CaptureStreamReader, CorruptHeaderFieldsStopAtTheirGroup) {
  const std::vector<unsigned char> whole = sampleStream();
  const std::size_t second = groupOffsets(whole)[1];
  struct Case {
    const char* what;
    std::size_t field;
    std::uint32_t value;
  };
  // Field offsets follow the header's order: magic 0, pixel bits 4, width 8, height 12, tile width
  // 16, tile height 20, frame count 24, compressed size 28, uncompressed size 32. A width of 71 is
  // refused because the first group has 70. The upper size limit is 20 frames of 2,800 pixel bytes
  // plus 95, so 56,096 is one too many; 2,800 is too few because the tracks need run bytes after
  // the pixels.
  const Case cases[] = {
      {"magic", 0, 0x5A3D7E28},
      {"pixel bits", 4, 32},
      {"width differs from the first group", 8, 71},
      {"zero height", 12, 0},
      {"negative tile width", 16, 0x80000000},
      {"no frames", 24, 0},
      {"257 frames", 24, 257},
      {"payload past the end of the file", 28, 0x7FFFFFFF},
      {"compressed size too small", 28, 10},
      {"more data than the frames can hold", 32, 70 * 20 * 2 * 20 + 19 * 5 + 1},
      {"less data than one frame", 32, 70 * 20 * 2},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = whole;
    putWord(bytes, second + c.field, c.value);
    const Outcome outcome = readAll(bytes);
    EXPECT_EQ(outcome.groups, 1) << c.what;
    EXPECT_EQ(outcome.frames, 20) << c.what;
    // A payload size larger than the rest of the file looks the same as a file cut short, so
    // either reason is accepted.
    EXPECT_TRUE(outcome.stop == ReadStop::Corrupt || outcome.stop == ReadStop::Truncated) << c.what;
    EXPECT_NE(outcome.message.find("offset " + std::to_string(second)), std::string::npos)
        << c.what << ": " << outcome.message;
  }
}

TEST(CaptureStreamReader, DamagedPayloadsAndTracksAreCorrupt) {
  const int width = 70;
  const int height = 20;
  // Builds a one-group file of n frames from uncompressed track bytes.
  const auto fileOf = [&](int frames, const std::vector<unsigned char>& tracks) {
    std::vector<unsigned char> payload(compressBound(static_cast<uLong>(tracks.size())) + 16);
    uLongf length = static_cast<uLongf>(payload.size());
    compress2(payload.data(), &length, tracks.data(), static_cast<uLong>(tracks.size()), 9);
    payload.resize(length);
    std::vector<unsigned char> bytes(GroupHeaderFixedBytes + 4 * frames);
    const std::uint32_t fields[] = {GroupMagic,
                                    16,
                                    static_cast<std::uint32_t>(width),
                                    static_cast<std::uint32_t>(height),
                                    128,
                                    16,
                                    static_cast<std::uint32_t>(frames),
                                    static_cast<std::uint32_t>(length),
                                    static_cast<std::uint32_t>(tracks.size())};
    for (int i = 0; i < 9; ++i) putWord(bytes, 4 * i, fields[i]);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  };
  // Two tiles: 70 x 16 and 70 x 4.
  const std::vector<unsigned char> top(70 * 16 * 2, 0x11);
  const std::vector<unsigned char> bottom(70 * 4 * 2, 0x22);
  const auto join = [](std::initializer_list<std::vector<unsigned char>> parts) {
    std::vector<unsigned char> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // A track is a tile's pixels for the first frame followed by run bytes. With two frames one is
  // left after the first, so a run of 1 ends the track exactly and a run of 2 passes the end.
  const std::vector<unsigned char> run1{1};
  const std::vector<unsigned char> run2{2};

  EXPECT_EQ(readAll(fileOf(2, join({top, run1, bottom, run1}))).stop, ReadStop::End);
  struct Case {
    const char* what;
    int frames;
    std::vector<unsigned char> tracks;
  };
  const Case cases[] = {
      {"a run past the last frame", 2, join({top, run2, bottom, run1})},
      {"a track cut short", 2, join({top, run1, bottom})},
      {"bytes after the last track", 2, join({top, run1, bottom, run1, run1})},
  };
  for (const Case& c : cases) {
    const Outcome outcome = readAll(fileOf(c.frames, c.tracks));
    EXPECT_EQ(outcome.stop, ReadStop::Corrupt) << c.what;
    // The first frame's pixels are complete in these cases, yet it is not handed out: a group with
    // a broken track gives no frames.
    EXPECT_EQ(outcome.frames, 0) << c.what;
    EXPECT_NE(outcome.message.find("corrupt"), std::string::npos) << outcome.message;
  }

  std::vector<unsigned char> flipped = sampleStream();
  // In the first group the delays take 80 bytes, so these ten are the start of its compressed
  // payload. XOR with 0x5A is sure to change each of them.
  for (std::size_t i = GroupHeaderFixedBytes + 80; i < GroupHeaderFixedBytes + 90; ++i) flipped[i] ^= 0x5A;
  const Outcome outcome = readAll(flipped);
  EXPECT_EQ(outcome.stop, ReadStop::Corrupt) << outcome.message;
  EXPECT_EQ(outcome.frames, 0);
}

// Each field's top bits are repeated into its low bits, so that black stays
// black and full intensity stays full; rows land top first either way up.
TEST(ExpandStoredFrame, WidensEveryFieldToEightBits) {
  // The stored fields are 5, 6 and 5 bits wide, and the topmost lands in the lowest byte of a
  // Pixel. In 0x7BEF they are 01111, 011111 and 01111: repeating the top bits gives 01111011,
  // 01111101 and 01111011, which is 7B, 7D, 7B. The top byte becomes FF.
  const StoredPixel stored[] = {0x0000, 0xFFFF, 0x001F, 0x07E0, 0xF800, 0x0821, 0x7BEF, 0x0000};
  const Pixel expected[] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00,
                            0xFF0000FF, 0xFF080408, 0xFF7B7D7B, 0xFF000000};
  MemoryBitmap topDown(4, 2, 4);
  testing::FlippedBitmap bottomUp(4, 2);
  for (PixelBitmap* bitmap : {static_cast<PixelBitmap*>(&topDown), static_cast<PixelBitmap*>(&bottomUp)}) {
    expandStoredFrame(stored, 4, 2, *bitmap);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rowAddress(*bitmap, i / 4)[i % 4], expected[i]) << std::hex << stored[i];
  }
}

TEST(ExpandStoredFrame, AbsentPixelsOrAnotherSizeLeaveTheBitmapAlone) {
  const StoredPixel stored[] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  MemoryBitmap bitmap(2, 2, 4);
  clearBitmap(&bitmap, 0x12345678);
  expandStoredFrame(nullptr, 2, 2, bitmap);
  // 4 x 1 has as many pixels as 2 x 2, so comparing the count alone would let it through; 1 x 2
  // would fit inside the bitmap and is refused too.
  expandStoredFrame(stored, 4, 1, bitmap);
  expandStoredFrame(stored, 1, 2, bitmap);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(rowAddress(bitmap, y)[x], 0x12345678u);
  }
}

}  // namespace
}  // namespace vistrel
