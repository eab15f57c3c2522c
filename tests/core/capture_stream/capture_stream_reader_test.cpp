// The reader on damaged streams: cut short anywhere, or with a field, the
// payload or a track broken. It must keep every complete group, then say
// where and why it stopped, and never read past what it was given.
#include "capture_stream/capture_stream_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VISTREL_MEASURES_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VISTREL_MEASURES_HEAP 1
#endif
#endif
#if !defined(VISTREL_MEASURES_HEAP) && defined(__linux__)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#define VISTREL_LIMITS_ADDRESS_SPACE 1
#endif

#include "capture_stream/capture_stream_writer.h"
#include "raster/memory_bitmap.h"
#include "tests/core/capture_stream/fixture_frames.h"
#include "tests/core/capture_stream/memory_sink.h"
#include "tests/core/capture_stream/stream_walker.h"
#include "tests/support/flipped_bitmap.h"

namespace vistrel {
namespace {

// 3 groups (20, 20, 5 frames) of 70 x 20.
std::vector<unsigned char> sampleStream(PixelFormat format = PixelFormat::Rgb16) {
  std::vector<unsigned char> bytes;
  {
    CaptureStreamParameters parameters{70, 20};
    parameters.pixelFormat = format;
    auto writer = CaptureStreamWriter::create(std::make_unique<testing::RecordingSink>(bytes), parameters);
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
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  CaptureStreamReader reader(memorySource(exact.get(), bytes.size()));
  Outcome outcome;
  while (reader.nextGroup()) {
    ++outcome.groups;
    while (reader.nextFrameBytes() != nullptr) ++outcome.frames;
  }
  outcome.stop = reader.stop();
  outcome.message = reader.stopMessage();
  return outcome;
}

std::vector<std::size_t> groupOffsets(const std::vector<unsigned char>& bytes) {
  std::vector<std::size_t> offsets;
  CaptureStreamReader reader(memorySource(bytes.data(), bytes.size()));
  while (reader.nextGroup()) offsets.push_back(reader.group().fileOffset);
  offsets.push_back(bytes.size());
  return offsets;
}

void putWord(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

TEST(CaptureStreamReader, EmptyFileHasNoGroups) {
  const Outcome outcome = readAll({});
  EXPECT_EQ(outcome.groups, 0);
  EXPECT_EQ(outcome.stop, ReadStop::End);
}

TEST(CaptureStreamReader, MissingFileFailsClearly) {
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
  ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(ends[1]);
  auto reader = CaptureStreamReader::open("/dev/fd/" + std::to_string(ends[0]));
  EXPECT_FALSE(reader->nextGroup());
  EXPECT_EQ(reader->stop(), ReadStop::ReadFailed) << reader->stopMessage();
  close(ends[0]);
}
#endif

constexpr PixelFormat bothFormats[] = {PixelFormat::Rgb16, PixelFormat::Rgb24};

TEST(CaptureStreamReader, TruncatedFileYieldsEveryCompleteGroupThenSaysWhere) {
  for (const PixelFormat format : bothFormats) {
    const std::vector<unsigned char> whole = sampleStream(format);
    const std::vector<std::size_t> offsets = groupOffsets(whole);
    ASSERT_EQ(offsets.size(), 4u);
    const int framesBefore[] = {0, 20, 40};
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
}

// A skipped group's payload is never inflated, so damage in it goes unseen
// and the next group reads as ever; a skipped group cut short still stops
// the reader.
TEST(CaptureStreamReader, SkippedGroupsGiveNoFramesAndAreNotInflated) {
  std::vector<unsigned char> bytes = sampleStream();
  const std::vector<std::size_t> offsets = groupOffsets(bytes);
  for (std::size_t i = offsets[1] + 36 + 80 + 2; i < offsets[1] + 36 + 80 + 10; ++i) bytes[i] ^= 0x5A;
  EXPECT_EQ(readAll(bytes).stop, ReadStop::Corrupt);

  CaptureStreamReader reader(memorySource(bytes.data(), bytes.size()));
  ASSERT_TRUE(reader.skipGroup());
  EXPECT_EQ(reader.nextFrame(), nullptr);
  ASSERT_TRUE(reader.skipGroup());
  EXPECT_EQ(reader.group().index, 1);
  EXPECT_EQ(reader.group().delays, std::vector<std::int32_t>(20, 33));
  EXPECT_EQ(reader.nextFrame(), nullptr);
  ASSERT_TRUE(reader.nextGroup());
  int frames = 0;
  while (reader.nextFrame() != nullptr) ++frames;
  EXPECT_EQ(frames, 5);
  EXPECT_FALSE(reader.skipGroup());
  EXPECT_EQ(reader.stop(), ReadStop::End);

  CaptureStreamReader cut(memorySource(bytes.data(), offsets[1] + 100));
  ASSERT_TRUE(cut.skipGroup());
  EXPECT_FALSE(cut.skipGroup());
  EXPECT_EQ(cut.stop(), ReadStop::Truncated);
}

// A tail too short for a header is a cut-off recording only when it starts
// the way a header does.
// A 16-bit stream written before the stream had a second pixel format: it
// reads as the truncation of its frames, and the same frames written now
// give the same bytes, as an independent walk of both files sees them.
TEST(CaptureStreamReader, SixteenBitFilesFromBeforeReadAsEverAndAreWrittenAlike) {
  using namespace testing;
  std::ifstream in(std::string(VISTREL_STREAM_FIXTURES) + "/sixteen-bit-300x40", std::ios::binary);
  const std::vector<unsigned char> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(kept.empty());
  CaptureStreamReader reader(memorySource(kept.data(), kept.size()));
  MemoryBitmap drawn(FixtureWidth, FixtureHeight, 4);
  MemoryBitmap widened(FixtureWidth, FixtureHeight, 4);
  int frame = 0;
  while (reader.nextGroup()) {
    EXPECT_EQ(reader.group().pixelFormat, PixelFormat::Rgb16);
    while (const StoredPixel* pixels = reader.nextFrame()) {
      EXPECT_EQ(reader.group().delays.at(static_cast<std::size_t>(frame % DefaultFramesPerGroup)), FixtureDelayMs);
      drawFixtureFrame(drawn, frame);
      expandStoredFrame(pixels, FixtureWidth, FixtureHeight, widened);
      for (int y = 0; y < FixtureHeight; ++y) {
        for (int x = 0; x < FixtureWidth; ++x) {
          ASSERT_EQ(rowAddress(widened, y)[x], fromStoredPixel(toStoredPixel(rowAddress(drawn, y)[x])))
              << "frame " << frame << " at " << x << "," << y;
        }
      }
      ++frame;
    }
  }
  EXPECT_EQ(reader.stop(), ReadStop::End) << reader.stopMessage();
  EXPECT_EQ(frame, FixtureFrames);

  std::vector<unsigned char> now;
  {
    auto writer =
        CaptureStreamWriter::create(std::make_unique<testing::RecordingSink>(now), {FixtureWidth, FixtureHeight});
    for (int f = 0; f < FixtureFrames; ++f) {
      drawFixtureFrame(drawn, f);
      writer->addFrame(&drawn, FixtureDelayMs);
    }
  }
  // What deflate makes of the data depends on its settings, which may
  // change; the data, the tracks and every other header field may not.
  const testing::Walk walkedNow = testing::walkStream(now);
  const testing::Walk walkedKept = testing::walkStream(kept);
  ASSERT_EQ(walkedNow.error, "");
  ASSERT_EQ(walkedKept.error, "");
  ASSERT_EQ(walkedNow.groups.size(), walkedKept.groups.size());
  const auto fields = [](const testing::WalkedGroup& group) {
    return std::vector<std::int64_t>{group.magic,     group.pixelBits,  group.width,      group.height,
                                     group.tileWidth, group.tileHeight, group.frameCount, group.uncompressedSize};
  };
  for (std::size_t g = 0; g < walkedKept.groups.size(); ++g) {
    const testing::WalkedGroup& a = walkedNow.groups[g];
    const testing::WalkedGroup& b = walkedKept.groups[g];
    EXPECT_EQ(fields(a), fields(b)) << "group " << g;
    EXPECT_EQ(a.delays, b.delays) << "group " << g;
    EXPECT_TRUE(a.tracks == b.tracks) << "group " << g;
    EXPECT_TRUE(a.frames == b.frames) << "group " << g;
  }
  // The file was written at level 9.
  if (DeflateLevel == 9) {
    EXPECT_TRUE(now == kept) << now.size() << " bytes written, " << kept.size() << " kept";
  }
}

TEST(CaptureStreamReader, StrayBytesAfterTheLastGroupAreCorrupt) {
  const std::vector<unsigned char> whole = sampleStream();
  const std::vector<unsigned char> magic(whole.begin(), whole.begin() + 4);
  struct Case {
    const char* what;
    std::vector<unsigned char> tail;
    ReadStop stop;
  };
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

// In either pixel format; a pixel format the reader does not know is
// refused as such, one that differs from the first group's as damage.
TEST(CaptureStreamReader, CorruptHeaderFieldsStopAtTheirGroup) {
  for (const PixelFormat format : bothFormats) {
    const std::vector<unsigned char> whole = sampleStream(format);
    const std::size_t second = groupOffsets(whole)[1];
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(storedPixelBytes(format));
    const std::uint32_t otherFormat = format == PixelFormat::Rgb16 ? 24 : 16;
    struct Case {
      const char* what;
      std::size_t field;
      std::uint32_t value;
      ReadStop stop = ReadStop::Corrupt;  // or Truncated
    };
    const Case cases[] = {
        {"magic", 0, 0x5A3D7E28},
        {"32-bit pixels", 4, 32, ReadStop::Unsupported},
        {"no pixel bits", 4, 0, ReadStop::Unsupported},
        {"8-bit pixels", 4, 8, ReadStop::Unsupported},
        {"the other pixel format", 4, otherFormat},
        {"width differs from the first group", 8, 71},
        {"zero height", 12, 0},
        {"negative tile width", 16, 0x80000000},
        {"no frames", 24, 0},
        {"257 frames", 24, 257},
        {"payload past the end of the file", 28, 0x7FFFFFFF},
        {"compressed size too small", 28, 10},
        {"more data than the frames can hold", 32, 70 * 20 * pixelBytes * 20 + 19 * 5 + 1},
        {"less data than one frame", 32, 70 * 20 * pixelBytes},
    };
    for (const Case& c : cases) {
      std::vector<unsigned char> bytes = whole;
      putWord(bytes, second + c.field, c.value);
      const Outcome outcome = readAll(bytes);
      EXPECT_EQ(outcome.groups, 1) << c.what;
      EXPECT_EQ(outcome.frames, 20) << c.what;
      if (c.stop == ReadStop::Corrupt) {
        EXPECT_TRUE(outcome.stop == ReadStop::Corrupt || outcome.stop == ReadStop::Truncated) << c.what;
      } else {
        EXPECT_EQ(outcome.stop, c.stop) << c.what;
        EXPECT_NE(outcome.message.find(std::to_string(c.value) + " bits, a format this reader does not know"),
                  std::string::npos)
            << outcome.message;
      }
      EXPECT_NE(outcome.message.find("offset " + std::to_string(second)), std::string::npos)
          << c.what << ": " << outcome.message;
    }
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
    EXPECT_EQ(outcome.frames, 0) << c.what;
    EXPECT_NE(outcome.message.find("corrupt"), std::string::npos) << outcome.message;
  }

  std::vector<unsigned char> flipped = sampleStream();
  for (std::size_t i = GroupHeaderFixedBytes + 80; i < GroupHeaderFixedBytes + 90; ++i) flipped[i] ^= 0x5A;
  const Outcome outcome = readAll(flipped);
  EXPECT_EQ(outcome.stop, ReadStop::Corrupt) << outcome.message;
  EXPECT_EQ(outcome.frames, 0);
}

// One group's bytes: its header, a delay of 33 ms per frame and the payload.
std::vector<unsigned char> groupFile(int width, int height, int tileWidth, int tileHeight, int frames,
                                     std::uint32_t declared, const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> bytes(GroupHeaderFixedBytes + 4 * static_cast<std::size_t>(frames));
  const std::uint32_t fields[] = {GroupMagic,
                                  16,
                                  static_cast<std::uint32_t>(width),
                                  static_cast<std::uint32_t>(height),
                                  static_cast<std::uint32_t>(tileWidth),
                                  static_cast<std::uint32_t>(tileHeight),
                                  static_cast<std::uint32_t>(frames),
                                  static_cast<std::uint32_t>(payload.size()),
                                  declared};
  for (int i = 0; i < 9; ++i) putWord(bytes, 4 * static_cast<std::size_t>(i), fields[i]);
  for (int f = 0; f < frames; ++f) putWord(bytes, GroupHeaderFixedBytes + 4 * static_cast<std::size_t>(f), 33);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// A payload of the given bytes ended the way the writer ends one, with a
// sync flush.
std::vector<unsigned char> deflated(const std::vector<unsigned char>& data) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_SYNC_FLUSH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

// A payload of count zero bytes, sync flushed, cheaply made: zeros are
// compressed a mebibyte at a time, each piece ended by a full flush, so that
// every piece after the first compresses to the same bytes.
std::vector<unsigned char> zerosPayload(std::uint64_t count) {
  constexpr std::uint64_t piece = 1 << 20;
  const std::vector<unsigned char> zeros(piece, 0);
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> out(deflateBound(&stream, piece) + 64);
  const auto compress = [&](std::uint64_t length, int flush) {
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    return std::vector<unsigned char>(out.begin(), out.end() - stream.avail_out);
  };
  std::vector<unsigned char> payload;
  const std::uint64_t pieces = count / piece;
  if (pieces > 0) payload = compress(piece, Z_FULL_FLUSH);
  if (pieces > 1) {
    const std::vector<unsigned char> repeated = compress(piece, Z_FULL_FLUSH);
    payload.reserve(payload.size() + repeated.size() * (pieces - 1) + 1024);
    for (std::uint64_t i = 1; i < pieces; ++i) payload.insert(payload.end(), repeated.begin(), repeated.end());
  }
  const std::vector<unsigned char> tail = compress(count % piece, Z_SYNC_FLUSH);
  payload.insert(payload.end(), tail.begin(), tail.end());
  deflateEnd(&stream);
  return payload;
}

// Whether inflating payload to declared bytes takes its every byte while
// zlib still owes more output.
bool owesOutputAfterLastByte(const std::vector<unsigned char>& payload, std::size_t declared) {
  z_stream stream{};
  inflateInit2(&stream, 15);
  std::vector<unsigned char> out(declared + 16);
  stream.next_in = const_cast<Bytef*>(payload.data());
  stream.avail_in = static_cast<uInt>(payload.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(declared);
  int result = inflate(&stream, Z_NO_FLUSH);
  const bool allTaken = stream.total_out == declared && stream.avail_in == 0 && result == Z_OK;
  stream.avail_out = 16;
  result = inflate(&stream, Z_NO_FLUSH);
  const bool owes = stream.total_out > declared;
  inflateEnd(&stream);
  return allTaken && owes;
}

struct BoundedRead {
  ReadStop stop = ReadStop::None;
  std::string message;  // empty where the read ran in a child process
  bool measured = false;
  bool crashed = false;  // the child process did not exit by itself
};

#if defined(VISTREL_MEASURES_HEAP)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
std::atomic<std::size_t> peakAllocatedBytes{0};
void notePeak(const volatile void*, std::size_t) {
  const std::size_t now = __sanitizer_get_current_allocated_bytes();
  std::size_t peak = peakAllocatedBytes.load();
  while (now > peak && !peakAllocatedBytes.compare_exchange_weak(peak, now)) {
  }
}
void ignoreFree(const volatile void*) {}
#endif

ReadStop readCompletely(const std::vector<unsigned char>& bytes, const ReadOptions& options, std::string& message) {
  CaptureStreamReader reader(memorySource(bytes.data(), bytes.size()), options);
  while (reader.nextGroup()) {
    while (reader.nextFrame() != nullptr) {
    }
  }
  message = reader.stopMessage();
  return reader.stop();
}

#if defined(VISTREL_LIMITS_ADDRESS_SPACE)
// The test program started afresh by readWithin, with VISTREL_BOUNDED_READ
// set to "FILE BUDGET FRAMES LIMIT", reads FILE (its frames when FRAMES is
// 1, under the bitmap limit LIMIT) with its address space allowed to grow by
// BUDGET bytes, and exits with the stop before any test runs. A fresh
// process, because a forked one would inherit heaps whose reserved space the
// cap no longer sees.
const int boundedReadChild = [] {
  const char* job = std::getenv("VISTREL_BOUNDED_READ");
  if (job == nullptr) return 0;
  char path[4096];
  unsigned long long budget = 0;
  int frames = 1;
  long long limit = 0;
  if (std::sscanf(job, "%4095s %llu %d %lld", path, &budget, &frames, &limit) != 4) _exit(100);
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ReadOptions options;
  options.frames = frames != 0;
  options.maxFrameBitmapBytes = limit;
  std::string message;
  message.reserve(4096);
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + budget;
  const rlimit space{room, room};
  if (setrlimit(RLIMIT_AS, &space) != 0) _exit(101);
  _exit(static_cast<int>(readCompletely(bytes, options, message)));
}();
#endif

// Reads every group and frame of bytes as if memory ran out once the reader
// held more than budget bytes: under AddressSanitizer the heap's peak is
// measured, on Linux the read runs in a child whose address space may grow
// by no more than budget. Elsewhere the read is simply done. A read over the
// budget answers OutOfMemory.
BoundedRead readWithin(const std::vector<unsigned char>& bytes, const ReadOptions& options, std::size_t budget) {
  BoundedRead bounded;
#if defined(VISTREL_MEASURES_HEAP)
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(notePeak, ignoreFree) != 0;
  const std::size_t before = __sanitizer_get_current_allocated_bytes();
  peakAllocatedBytes = before;
  bounded.stop = readCompletely(bytes, options, bounded.message);
  bounded.measured = installed;
  if (installed && peakAllocatedBytes.load() - before > budget) {
    bounded.message += " (the reader held " + std::to_string(peakAllocatedBytes.load() - before) + " bytes)";
    bounded.stop = ReadStop::OutOfMemory;
  }
#elif defined(VISTREL_LIMITS_ADDRESS_SPACE)
  (void)boundedReadChild;
  const std::string path = "/tmp/vistrel-bounded-read-" + std::to_string(getpid()) + ".vrl";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::string job = "VISTREL_BOUNDED_READ=" + path + " " + std::to_string(budget) + " " +
                    (options.frames ? "1 " : "0 ") + std::to_string(options.maxFrameBitmapBytes);
  char program[] = "/proc/self/exe";
  char* arguments[] = {program, nullptr};
  char* environment[] = {job.data(), nullptr};
  pid_t child = 0;
  int status = 0;
  if (posix_spawn(&child, program, nullptr, nullptr, arguments, environment) != 0 || waitpid(child, &status, 0) < 0) {
    status = -1;
  }
  std::remove(path.c_str());
  // A child killed by running out of memory outside the reader counts as
  // running out all the same.
  bounded.stop = WIFEXITED(status) ? static_cast<ReadStop>(WEXITSTATUS(status)) : ReadStop::OutOfMemory;
  bounded.crashed = !WIFEXITED(status);
  bounded.measured = true;
#else
  (void)budget;
  bounded.stop = readCompletely(bytes, options, bounded.message);
#endif
  return bounded;
}

constexpr std::size_t MiB = 1 << 20;

ReadOptions groupsOnly() {
  ReadOptions options;
  options.frames = false;
  return options;
}

// Groups of one frame are laid into the frame as they inflate: every pixel
// must land where its tile puts it, whatever the tile geometry, across the
// pieces inflating gives, and a second group must replace the first.
TEST(CaptureStreamReader, OneFrameGroupsLandEveryTileInItsPlace) {
  struct Case {
    int width, height, tileWidth, tileHeight;
  };
  const Case cases[] = {
      {70, 20, 128, 16}, {8, 4, 1, 1}, {13, 11, 3, 5}, {5, 3, 40, 30},     {7, 5, 9, 1},
      {7, 5, 1, 5},      {1, 1, 7, 3}, {33, 9, 32, 8}, {1001, 700, 13, 7}, {1200, 500, 1200, 3},
  };
  const auto pixelAt = [](int group, int x, int y) {
    return static_cast<StoredPixel>(x * 31 + y * 977 + group * 7919);
  };
  for (const Case& c : cases) {
    const TileGrid grid = TileGrid::of(c.width, c.height, c.tileWidth, c.tileHeight);
    std::vector<unsigned char> file;
    for (int group = 0; group < 2; ++group) {
      std::vector<unsigned char> data;
      for (std::int64_t tile = 0; tile < grid.tileCount(); ++tile) {
        const TileRect rect = TileRect::of(grid, tile);
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
          for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const StoredPixel pixel = pixelAt(group, x, y);
            data.push_back(static_cast<unsigned char>(pixel & 0xFF));
            data.push_back(static_cast<unsigned char>(pixel >> 8));
          }
        }
      }
      const std::vector<unsigned char> bytes = groupFile(c.width, c.height, c.tileWidth, c.tileHeight, 1,
                                                         static_cast<std::uint32_t>(data.size()), deflated(data));
      file.insert(file.end(), bytes.begin(), bytes.end());
    }
    CaptureStreamReader reader(memorySource(file.data(), file.size()));
    for (int group = 0; group < 2; ++group) {
      ASSERT_TRUE(reader.nextGroup()) << c.width << " x " << c.height << ": " << reader.stopMessage();
      const StoredPixel* frame = reader.nextFrame();
      ASSERT_NE(frame, nullptr);
      int wrong = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) wrong += frame[y * c.width + x] != pixelAt(group, x, y);
      }
      EXPECT_EQ(wrong, 0) << c.width << " x " << c.height << " in tiles of " << c.tileWidth << " x " << c.tileHeight
                          << ", group " << group;
      EXPECT_EQ(reader.nextFrame(), nullptr);
    }
    EXPECT_FALSE(reader.nextGroup());
    EXPECT_EQ(reader.stop(), ReadStop::End) << reader.stopMessage();
  }
}

// Refused from the header alone: a payload that cannot inflate shows that
// nothing was inflated. Checking groups alone has no bitmap to fill.
TEST(CaptureStreamReaderLimits, FramesAboveTheBitmapLimitAreRefusedBeforeInflating) {
  struct Case {
    int width, height, tileWidth, tileHeight;
    std::int64_t limit;
    ReadStop stop;
    const char* message;
  };
  const Case cases[] = {
      {32768, 32767, 1, 1, MaxBitmapBytes, ReadStop::TooLarge,
       "group 0 at offset 0: frames of 32768 x 32767 pixels exceed the 1 GiB limit"},
      {16385, 16384, 128, 16, MaxBitmapBytes, ReadStop::TooLarge,
       "group 0 at offset 0: frames of 16385 x 16384 pixels exceed the 1 GiB limit"},
      {16384, 16384, 128, 16, MaxBitmapBytes, ReadStop::Corrupt, "its payload does not inflate"},
      {4097, 4096, 64, 64, 64 * MiB, ReadStop::TooLarge, "frames of 4097 x 4096 pixels exceed the 64 MiB limit"},
      {1000, 1000, 16, 16, 3999999, ReadStop::TooLarge, "frames of 1000 x 1000 pixels exceed the 3999999 bytes limit"},
      {1000, 1000, 16, 16, 4000000, ReadStop::Corrupt, "its payload does not inflate"},
  };
  for (const Case& c : cases) {
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(2LL * c.width * c.height);
    const std::vector<unsigned char> garbage(frameBytes / MaxInflateRatio + 1, 0xFF);
    const std::vector<unsigned char> bytes =
        groupFile(c.width, c.height, c.tileWidth, c.tileHeight, 1, frameBytes, garbage);
    ReadOptions options;
    options.maxFrameBitmapBytes = c.limit;
    // Room for the payload and the first block of inflated data.
    const BoundedRead frames = readWithin(bytes, options, bytes.size() + 2 * MiB);
    EXPECT_EQ(frames.stop, c.stop) << c.width << " x " << c.height << ": " << frames.message;
    if (!frames.message.empty()) {
      EXPECT_NE(frames.message.find(c.message), std::string::npos) << frames.message;
    }
    const Outcome groups = [&] {
      CaptureStreamReader reader(memorySource(bytes.data(), bytes.size()), groupsOnly());
      EXPECT_FALSE(reader.nextGroup());
      return Outcome{0, 0, reader.stop(), reader.stopMessage()};
    }();
    EXPECT_EQ(groups.stop, ReadStop::Corrupt) << groups.message;
  }
}

// A tile per pixel of the largest frames a group may declare, all zero: the
// file is two megabytes, its data two gibibytes and its tiles a billion.
// Checked without frames, it is walked as it inflates and never held.
TEST(CaptureStreamReaderLimits, HostileGeometryIsCheckedWithoutHoldingItsData) {
  const std::uint32_t frameBytes = 2u * 32768u * 32767u;
  const std::vector<unsigned char> bytes = groupFile(32768, 32767, 1, 1, 1, frameBytes, zerosPayload(frameBytes));
  ASSERT_LT(bytes.size(), 3 * MiB);
  const BoundedRead groups = readWithin(bytes, groupsOnly(), bytes.size() + 4 * MiB);
  EXPECT_EQ(groups.stop, ReadStop::End) << groups.message;

  const BoundedRead frames = readWithin(bytes, ReadOptions{}, bytes.size() + MiB);
  EXPECT_EQ(frames.stop, ReadStop::TooLarge) << frames.message;
  if (!frames.message.empty()) {
    EXPECT_NE(frames.message.find("frames of 32768 x 32767 pixels exceed the 1 GiB limit"), std::string::npos)
        << frames.message;
  }
}

// Memory follows what the payload really yields: a header may declare the
// most that its compressed size allows, but a payload that gives one
// mebibyte before running dry costs about that, whatever the tile count.
TEST(CaptureStreamReaderLimits, DataIsHeldOnlyAsFarAsThePayloadReallyInflates) {
  const int side = 8192;
  const std::uint32_t frameBytes = 2u * side * side;
  const std::uint32_t declared = 2 * frameBytes + static_cast<std::uint32_t>(side) * side;
  std::vector<unsigned char> payload = zerosPayload(MiB);
  // Empty stored blocks, which yield nothing, fill it out to a size that
  // could inflate to what is declared.
  const unsigned char emptyBlock[] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
  while (payload.size() * MaxInflateRatio < declared) payload.insert(payload.end(), emptyBlock, emptyBlock + 5);
  const std::vector<unsigned char> bytes = groupFile(side, side, 1, 1, 2, declared, payload);
  for (const ReadOptions& options : {ReadOptions{}, groupsOnly()}) {
    const BoundedRead read = readWithin(bytes, options, bytes.size() + 8 * MiB);
    EXPECT_EQ(read.stop, ReadStop::Corrupt) << read.message;
    if (!read.message.empty()) {
      EXPECT_NE(
          read.message.find("its payload inflates to 1048576 of the " + std::to_string(declared) + " bytes declared"),
          std::string::npos)
          << read.message;
    }
  }
}

// A one-frame group of 1 x 1 tiles that reads: the reader holds its payload
// and one frame of stored pixels, which the data is laid into as it
// inflates, and little more (the frame grows as rows arrive, which may
// briefly hold its old block beside the new one).
TEST(CaptureStreamReaderLimits, OneFrameOfTinyTilesTakesNoMoreThanItsFrames) {
  const int side = 4096;
  const std::uint32_t frameBytes = 2u * side * side;
  const std::vector<unsigned char> bytes = groupFile(side, side, 1, 1, 1, frameBytes, zerosPayload(frameBytes));
  const BoundedRead read = readWithin(bytes, ReadOptions{}, bytes.size() + frameBytes + frameBytes / 2 + 4 * MiB);
  EXPECT_EQ(read.stop, ReadStop::End) << read.message;
}

// Where the address space is capped, memory really runs out inside the
// reader, which must stop with OutOfMemory and not crash, whether the frame
// or the data block is growing.
TEST(CaptureStreamReaderLimits, RunningOutOfMemoryStopsCleanly) {
  struct Case {
    int side, frames;
  };
  for (const Case c : {Case{4096, 1}, Case{2048, 2}}) {
    const std::uint32_t frameBytes = 2u * c.side * c.side;
    const std::uint32_t declared =
        c.frames * frameBytes + static_cast<std::uint32_t>(c.frames - 1) * static_cast<std::uint32_t>(c.side) * c.side;
    const std::vector<unsigned char> bytes =
        groupFile(c.side, c.side, 1, 1, c.frames, declared, zerosPayload(declared));
    const BoundedRead read = readWithin(bytes, ReadOptions{}, bytes.size() + 4 * MiB);
    if (!read.measured) GTEST_SKIP() << "memory cannot be limited here";
    EXPECT_EQ(read.stop, ReadStop::OutOfMemory) << c.side << ", " << c.frames << " frames: " << read.message;
    EXPECT_FALSE(read.crashed) << c.side << ", " << c.frames << " frames";
  }
}

// Bytes beyond the declared size are damage even when zlib has taken the
// payload's last byte by the time it gives the declared size, and holds the
// rest back: the reader must ask for more output, not only look at the input.
TEST(CaptureStreamReaderLimits, OutputOwedBeyondTheDeclaredSizeIsCorrupt) {
  struct Case {
    const char* what;
    int width, height, tileWidth, tileHeight, frames;
    int excess;
  };
  const Case cases[] = {
      {"three frames of 1 x 1 tiles", 8, 4, 1, 1, 3, 1},
      {"three frames of 3 x 2 tiles", 8, 4, 3, 2, 3, 5},
      {"one frame", 8, 4, 3, 2, 1, 3},
      {"one frame of one tile", 70, 20, 128, 16, 1, 100},
  };
  for (const Case& c : cases) {
    const TileGrid grid = TileGrid::of(c.width, c.height, c.tileWidth, c.tileHeight);
    // All zero: every tile changes in every frame, each time after a run byte of 0.
    const std::size_t length = static_cast<std::size_t>(c.frames) * 2 * c.width * c.height +
                               static_cast<std::size_t>(c.frames - 1) * grid.tileCount();
    const std::vector<unsigned char> whole = deflated(std::vector<unsigned char>(length + c.excess, 0));
    // Cut the flush marker and as many bytes more as it takes for zlib to
    // have taken the last one before it gives the declared bytes.
    std::vector<unsigned char> payload;
    for (std::size_t cut = 4; cut < 16 && payload.empty(); ++cut) {
      const std::vector<unsigned char> shorter(whole.begin(), whole.end() - static_cast<long>(cut));
      if (owesOutputAfterLastByte(shorter, length)) payload = shorter;
    }
    ASSERT_FALSE(payload.empty()) << c.what;
    const std::vector<unsigned char> bytes =
        groupFile(c.width, c.height, c.tileWidth, c.tileHeight, c.frames, static_cast<std::uint32_t>(length), payload);
    const std::string expected = "its payload holds more than the " + std::to_string(length) + " bytes declared";
    for (const ReadOptions& options : {ReadOptions{}, groupsOnly()}) {
      CaptureStreamReader reader(memorySource(bytes.data(), bytes.size()), options);
      EXPECT_FALSE(reader.nextGroup()) << c.what;
      EXPECT_EQ(reader.stop(), ReadStop::Corrupt) << c.what << ": " << reader.stopMessage();
      EXPECT_NE(reader.stopMessage().find(expected), std::string::npos) << c.what << ": " << reader.stopMessage();
    }
  }

  // A whole payload under a declared size one byte short: zlib gives the
  // last byte only when asked again.
  const std::vector<unsigned char> data(3 * 64 + 2 * 32, 0);
  const std::vector<unsigned char> bytes =
      groupFile(8, 4, 1, 1, 3, static_cast<std::uint32_t>(data.size() - 1), deflated(data));
  for (const ReadOptions& options : {ReadOptions{}, groupsOnly()}) {
    CaptureStreamReader reader(memorySource(bytes.data(), bytes.size()), options);
    EXPECT_FALSE(reader.nextGroup());
    EXPECT_EQ(reader.stop(), ReadStop::Corrupt) << reader.stopMessage();
    EXPECT_NE(reader.stopMessage().find("its payload holds more than the 255 bytes declared"), std::string::npos)
        << reader.stopMessage();
  }
  EXPECT_EQ(readAll(groupFile(8, 4, 1, 1, 3, static_cast<std::uint32_t>(data.size()), deflated(data))).stop,
            ReadStop::End);
}

// Each field's top bits are repeated into its low bits, so that black stays
// black and full intensity stays full; rows land top first either way up.
TEST(ExpandStoredFrame, WidensEveryFieldToEightBits) {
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
  expandStoredFrame(stored, 4, 1, bitmap);
  expandStoredFrame(stored, 1, 2, bitmap);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(rowAddress(bitmap, y)[x], 0x12345678u);
  }
}

}  // namespace
}  // namespace vistrel
