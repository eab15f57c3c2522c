// The encoder checked against an independent walk of its bytes (zlib's own
// inflater and the format's rules), and read back through the reader.
#include "capture_stream/capture_stream_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "capture_stream/capture_stream_reader.h"
#include "raster/memory_bitmap.h"
#include "raster/sub_bitmap.h"
#include "tests/core/capture_stream/memory_sink.h"
#include "tests/core/capture_stream/stream_walker.h"
#include "tests/support/flipped_bitmap.h"

namespace vistrel {
namespace {

using testing::dataToken;
using testing::RecordingSink;
using testing::runToken;
using testing::TrackToken;
using testing::walkStream;

// Fills the bitmap with noise that depends on the seed alone, since the sequence of mt19937 is
// fixed by the standard. The tests rest on this: painting again with the same seed gives an
// unchanged frame, and another seed changes practically every tile. The alpha byte is random too,
// so a comparison has to allow for its loss. Going through rowAddress makes row y the same picture
// row whichever way up the bitmap lies.
void paint(PixelBitmap& bitmap, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (int y = 0; y < bitmap.getHeight(); ++y) {
    Pixel* row = rowAddress(bitmap, y);
    for (int x = 0; x < bitmap.getWidth(); ++x) row[x] = random();
  }
}

// The sink writes into the caller's vector, so the vector has to outlive the writer. Tests that do
// not call finish() keep the writer in an inner scope: its destruction writes the last, partly
// filled group, and only after that is the vector complete enough to walk.
std::unique_ptr<CaptureStreamWriter> writerInto(std::vector<unsigned char>& bytes, int width, int height,
                                                int framesPerGroup = DefaultFramesPerGroup) {
  CaptureStreamParameters parameters;
  parameters.width = width;
  parameters.height = height;
  parameters.framesPerGroup = framesPerGroup;
  return CaptureStreamWriter::create(std::make_unique<RecordingSink>(bytes), parameters);
}

TEST(StoredPixel, TruncatesEachChannelToItsTopBits) {
  struct Case {
    Pixel pixel;
    StoredPixel stored;
  };
  const Case cases[] = {
      {0xFF000000, 0x0000},  // black; alpha is dropped
      {0x00FFFFFF, 0xFFFF},  // white
      {0xFFFF0000, 0x001F},  // red in bits 0-4
      {0xFF00FF00, 0x07E0},  // green in bits 5-10
      {0xFF0000FF, 0xF800},  // blue in bits 11-15
      {0xFF070307, 0x0000},  // below the precision of every channel
      {0xFF080408, 0x0821},  // the lowest bit kept of each channel
  };
  // For the last case, red 8 >> 3 is 1, green 4 >> 2 is 1 and lands at 0x20, and blue 8 >> 3 is 1
  // and lands at 0x800, which together give 0x0821.
  for (const Case& c : cases) EXPECT_EQ(toStoredPixel(c.pixel), c.stored) << std::hex << c.pixel;
}

// A group ends with its twentieth frame or once its delays come to a second
// (nearer to it than another frame would bring them), whichever comes
// first, and reaches the sink only then.
TEST(CaptureStreamWriter, GroupsEndAtTwentyFramesOrASecondAndTheLastAtTheEnd) {
  struct Case {
    int frames;
    std::int32_t delay;
    std::int32_t maxGroupMs;
    std::vector<int> groupSizes;
  };
  // A group closes when twice its time plus the last delay exceeds twice the limit. With 400 ms
  // frames, two give 1600 + 400 = 2000, which is not above 2000, so a third is taken; then 2400 +
  // 400 closes it at 1200 ms. With 999 ms a single frame gives 1998 + 999 and closes at once. In
  // the last case a limit of 0 turns the time rule off, so 25 frames of a second each split by
  // count alone.
  const Case cases[] = {
      {0, 10, 1000, {}},           {1, 10, 1000, {1}},        {20, 10, 1000, {20}},       {21, 10, 1000, {20, 1}},
      {41, 10, 1000, {20, 20, 1}}, {7, 400, 1000, {3, 3, 1}}, {3, 1000, 1000, {1, 1, 1}}, {3, 999, 1000, {1, 1, 1}},
      {5, 650, 1000, {2, 2, 1}},   {25, 1000, 0, {20, 5}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes;
    {
      auto sink = std::make_unique<RecordingSink>(bytes);
      // Taken before the sink is moved into the writer. Moving the unique_ptr hands over ownership
      // but leaves the object where it is, so the reference holds for as long as the writer lives.
      const RecordingSink& watched = *sink;
      CaptureStreamParameters parameters{40, 20};
      parameters.maxGroupMs = c.maxGroupMs;
      auto writer = CaptureStreamWriter::create(std::move(sink), parameters);
      MemoryBitmap frame(40, 20, 4);
      for (int i = 0; i < c.frames; ++i) {
        // Seeds go 0, 1, 2, 0 and so on, so no two neighbouring frames are alike.
        paint(frame, static_cast<std::uint32_t>(i % 3));
        writer->addFrame(&frame, c.delay);
        // The check stops short of the frame that completes the first group, because from that
        // frame on bytes may reach the sink. With no frames the loop body does not run, so front()
        // is not called on the empty list.
        if (i + 1 < c.groupSizes.front()) {
          EXPECT_EQ(watched.stored, 0u) << c.frames << " frames, after frame " << i;
        }
      }
    }
    const auto walk = walkStream(bytes);
    ASSERT_EQ(walk.error, "") << c.frames << " frames";
    // This has to be an ASSERT: the loop below indexes groupSizes by the walked groups and would
    // run past its end if there were more of them.
    ASSERT_EQ(walk.groups.size(), c.groupSizes.size()) << c.frames << " frames of " << c.delay << " ms";
    for (std::size_t g = 0; g < walk.groups.size(); ++g) {
      const auto& group = walk.groups[g];
      EXPECT_EQ(group.magic, GroupMagic);
      EXPECT_EQ(group.pixelBits, 16u);
      EXPECT_EQ(group.frameCount, c.groupSizes[g]);
      for (int d : group.delays) EXPECT_EQ(d, c.delay);
    }
  }
}

// Finishing in the middle of a recording writes every frame held, and the
// frames after it start a group of their own.
TEST(CaptureStreamWriter, FramesAfterFinishingStartANewGroup) {
  std::vector<unsigned char> bytes;
  std::size_t bytesAtFinish = 0;
  {
    auto writer = writerInto(bytes, 40, 20);
    MemoryBitmap frame(40, 20, 4);
    // Frames 0 to 19 fill one group, 20 to 24 are cut short by finish(), and 25 to 27 are left for
    // the destructor. As each delay equals its frame's index, the delays show which frames a group
    // holds.
    for (int i = 0; i < 28; ++i) {
      paint(frame, static_cast<std::uint32_t>(i));
      writer->addFrame(&frame, i);
      if (i == 24) {
        EXPECT_TRUE(writer->finish());
        // Read straight after finish() returns, so the size shows whether the held frames had
        // really reached the sink by then and not merely been queued.
        bytesAtFinish = bytes.size();
      }
    }
  }
  const auto walk = walkStream(bytes);
  ASSERT_EQ(walk.error, "");
  ASSERT_EQ(walk.groups.size(), 3u);
  EXPECT_EQ(walk.groups[0].frameCount, 20);
  EXPECT_EQ(walk.groups[1].frameCount, 5);
  EXPECT_EQ(walk.groups[2].frameCount, 3);
  EXPECT_EQ(walk.groups[2].delays, (std::vector<std::int32_t>{25, 26, 27}));
  // A group takes its fixed header, 4 bytes for each delay and its payload. Taking the third
  // group's size off the whole file leaves what the first two occupy, and that must be the size
  // seen at finish().
  const std::size_t lastGroupBytes = GroupHeaderFixedBytes + 4 * 3 + walk.groups[2].payload.size();
  EXPECT_EQ(bytesAtFinish, bytes.size() - lastGroupBytes);
}

TEST(CaptureStreamWriter, PayloadIsAFullyFlushedZlibStreamForTheHighestLevels) {
  std::vector<unsigned char> bytes;
  {
    auto writer = writerInto(bytes, 300, 40);
    MemoryBitmap frame(300, 40, 4);
    for (int i = 0; i < 25; ++i) {
      paint(frame, static_cast<std::uint32_t>(i));
      writer->addFrame(&frame, i);
    }
  }
  const auto walk = walkStream(bytes);
  ASSERT_EQ(walk.error, "");
  ASSERT_EQ(walk.groups.size(), 2u);
  for (const auto& group : walk.groups) {
    // Two bytes of zlib header and four of flush marker are the least a payload can have; the
    // check also keeps end() - 4 below inside the vector.
    ASSERT_GE(group.payload.size(), 6u);
    // 0x78 names deflate with a 32 KB window. The top two bits of 0xDA mark the highest
    // compression levels, and its low bits make 0x78DA a multiple of 31 (31 * 998), as a zlib
    // header must be.
    EXPECT_EQ(group.payload[0], 0x78);
    EXPECT_EQ(group.payload[1], 0xDA);
    // A flush ends with an empty stored block, whose length fields are these four bytes. Finding
    // them last also shows that no final block and no checksum follow.
    const std::vector<unsigned char> tail(group.payload.end() - 4, group.payload.end());
    EXPECT_EQ(tail, (std::vector<unsigned char>{0x00, 0x00, 0xFF, 0xFF}));
  }
}

TEST(CaptureStreamWriter, CutsFramesIntoTilesWithSmallerRightAndBottomTiles) {
  std::vector<unsigned char> bytes;
  MemoryBitmap frame(300, 40, 4);
  paint(frame, 7);
  {
    auto writer = writerInto(bytes, 300, 40);
    writer->addFrame(&frame, 0);
  }
  const auto walk = walkStream(bytes);
  ASSERT_EQ(walk.error, "");
  ASSERT_EQ(walk.groups.size(), 1u);
  const auto& group = walk.groups[0];
  EXPECT_EQ(group.tracks.size(), 9u);  // 3 columns (128, 128, 44) by 3 rows (16, 16, 8)
  // 2 * 300 * 40 = 24000 bytes. A single frame leaves no run to record, so the uncompressed size
  // is that of the pixels and nothing more.
  const int tileBytes = 2 * (128 + 128 + 44) * (16 + 16 + 8);
  EXPECT_EQ(group.uncompressedSize, static_cast<std::uint32_t>(tileBytes));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 300; ++x) {
      // ASSERT stops at the first wrong pixel; otherwise one misplaced tile could report
      // thousands.
      ASSERT_EQ(group.frames[0][y * 300 + x], toStoredPixel(rowAddress(frame, y)[x])) << x << "," << y;
    }
  }
}

// Tile 0 (left) never changes; tile 1 (right) changes in every frame.
TEST(CaptureStreamWriter, CodesUnchangedTilesAsRunsAndChangedOnesAsData) {
  std::vector<unsigned char> bytes;
  MemoryBitmap frame(256, 16, 4);
  paint(frame, 1);
  {
    auto writer = writerInto(bytes, 256, 16);
    for (int i = 0; i < 20; ++i) {
      // Column 200 lies in the second tile, which covers columns 128 to 255. Steps of 8 survive
      // the truncation to 16 bits, where red and blue lose their low 3 bits, and the largest
      // value, 19 * 8 = 152, still fits a channel. So each frame differs from the one before it in
      // its stored form.
      rowAddress(frame, 3)[200] = makePixel(i * 8, 0, 0);
      writer->addFrame(&frame, 0);
    }
  }
  const auto walk = walkStream(bytes);
  ASSERT_EQ(walk.error, "");
  ASSERT_EQ(walk.groups.size(), 1u);
  // The first frame of a group is stored whole and the 19 equal ones after it become a single
  // count.
  EXPECT_EQ(walk.groups[0].tracks[0], (std::vector<TrackToken>{dataToken(), runToken(19)}));
  // Each change is preceded by the number of unchanged frames before it, even when that is 0, so
  // that a reader knows a count comes next. The track ends in data, with no count after it,
  // because the last frame changed.
  std::vector<TrackToken> changing{dataToken()};
  for (int i = 1; i < 20; ++i) {
    changing.push_back(runToken(0));
    changing.push_back(dataToken());
  }
  EXPECT_EQ(walk.groups[0].tracks[1], changing);
}

// Frames have to be compared after their conversion to the stored form. If the original pixels
// were compared, the second frame would cost a whole tile of data identical to the first.
TEST(CaptureStreamWriter, DifferencesBelowSixteenBitPrecisionAreNoChange) {
  std::vector<unsigned char> bytes;
  MemoryBitmap frame(64, 8, 4);
  paint(frame, 2);
  {
    auto writer = writerInto(bytes, 64, 8);
    writer->addFrame(&frame, 0);
    rowAddress(frame, 5)[9] ^= 0x00070307;  // low 3 bits of red and blue, low 2 of green
    writer->addFrame(&frame, 0);
  }
  const auto walk = walkStream(bytes);
  ASSERT_EQ(walk.error, "");
  EXPECT_EQ(walk.groups.at(0).tracks[0], (std::vector<TrackToken>{dataToken(), runToken(1)}));
}

TEST(CaptureStreamWriter, BottomUpFramesGiveTheSameBytesAsTopDown) {
  std::vector<unsigned char> topDownBytes;
  std::vector<unsigned char> bottomUpBytes;
  {
    auto topDown = writerInto(topDownBytes, 150, 30);
    auto bottomUp = writerInto(bottomUpBytes, 150, 30);
    MemoryBitmap plain(150, 30, 4);
    testing::FlippedBitmap flipped(150, 30, 160);
    for (int i = 0; i < 23; ++i) {
      // Each picture stays for four frames, so the 23 frames give both runs and fresh data, and
      // they spread over more than one group.
      paint(plain, static_cast<std::uint32_t>(i / 4));
      // Rows are copied by their number in the picture, so both bitmaps show the same image
      // although their rows lie in opposite order in memory.
      for (int y = 0; y < 30; ++y) std::copy_n(rowAddress(plain, y), 150, rowAddress(flipped, y));
      topDown->addFrame(&plain, i);
      bottomUp->addFrame(&flipped, i);
    }
  }
  // Two writers that wrote nothing would also agree, so the comparison below needs this first.
  EXPECT_FALSE(topDownBytes.empty());
  EXPECT_EQ(topDownBytes, bottomUpBytes);
}

TEST(CaptureStreamWriter, FramesOfAnotherSizeLeaveNoTrace) {
  std::vector<unsigned char> with;
  std::vector<unsigned char> without;
  {
    auto writerWith = writerInto(with, 50, 20);
    auto writerWithout = writerInto(without, 50, 20);
    MemoryBitmap frame(50, 20, 4);
    MemoryBitmap wider(51, 20, 4);
    MemoryBitmap taller(50, 21, 4);
    for (int i = 0; i < 30; ++i) {
      paint(frame, static_cast<std::uint32_t>(i));
      writerWith->addFrame(&frame, i);
      writerWithout->addFrame(&frame, i);
      // Both misfits arrive while a group is partly filled, one too wide and one too tall. Had a
      // refused frame added its delay of 99 to the next one, or counted towards the group's
      // length, the two files would differ.
      if (i == 10) writerWith->addFrame(&wider, 99);
      if (i == 20) writerWith->addFrame(&taller, 99);
    }
  }
  EXPECT_EQ(with, without);
}

// 16-bit frames come back as their truncation, 24-bit ones exactly (alpha
// aside), whichever way up the bitmap lies; a change in the low bits alone is
// a change for 24 bits.
TEST(CaptureStreamWriter, FramesReadBackAsTheirFormatKeepsThem) {
  // Neither size is a multiple of the default tile: 200 columns split into 128 and 72, and 37 rows
  // into 16, 16 and 5.
  const int width = 200;
  const int height = 37;
  for (const PixelFormat format : {PixelFormat::Rgb16, PixelFormat::Rgb24}) {
    std::vector<unsigned char> bytes;
    std::vector<std::vector<Pixel>> expected;
    std::vector<std::int32_t> delays;
    {
      CaptureStreamParameters parameters{width, height, 7};
      parameters.pixelFormat = format;
      auto writer = CaptureStreamWriter::create(std::make_unique<RecordingSink>(bytes), parameters);
      testing::FlippedBitmap frame(width, height);
      paint(frame, 11);
      std::mt19937 random(5);
      for (int i = 0; i < 45; ++i) {
        // A few scattered changes per frame, as typing and pointer motion
        // give, and in every fifth frame one in the lowest bit of blue.
        for (int change = 0; change < 3; ++change) {
          // The expected picture is copied from the frame after these edits, so nothing depends on
          // the order in which the three random numbers are drawn.
          rowAddress(frame, static_cast<int>(random() % height))[random() % width] = random();
        }
        if (i % 5 == 4) rowAddress(frame, i % height)[i] ^= 1;
        // The first delay is -5, so the signed value has to survive its way through the file's
        // 32-bit field.
        writer->addFrame(&frame, i * 10 - 5);
        std::vector<Pixel> shown;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            const Pixel pixel = rowAddress(frame, y)[x];
            // At 16 bits the expected pixel makes the same trip, truncated and widened again. At
            // 24 bits the colour must be exact, while alpha comes back as 0xFF since it is not
            // stored.
            shown.push_back(format == PixelFormat::Rgb16 ? fromStoredPixel(toStoredPixel(pixel)) : pixel | 0xFF000000);
          }
        }
        expected.push_back(shown);
        delays.push_back(i * 10 - 5);
      }
    }
    CaptureStreamReader reader(memorySource(bytes.data(), bytes.size()));
    MemoryBitmap widened(width, height, 4);
    // Counts across all groups, while f below starts again in each; expected and delays are
    // indexed by this one.
    std::size_t frames = 0;
    while (reader.nextGroup()) {
      EXPECT_EQ(reader.group().width, width);
      EXPECT_EQ(reader.group().pixelFormat, format);
      for (int f = 0; f < reader.group().frameCount; ++f) {
        const unsigned char* pixels = reader.nextFrameBytes();
        ASSERT_NE(pixels, nullptr);
        // Guards the indexing below in case the reader delivers more frames than were written.
        ASSERT_LT(frames, expected.size());
        EXPECT_EQ(reader.group().delays[f], delays[frames]);
        expandStoredFrame(pixels, format, width, height, widened);
        for (int y = 0; y < height; ++y) {
          const Pixel* row = rowAddress(widened, y);
          ASSERT_TRUE(std::equal(row, row + width, expected[frames].begin() + y * width))
              << static_cast<int>(format) << " bits, frame " << frames << ", row " << y;
        }
        ++frames;
      }
      // Asking for one frame more than the group holds gives null, and the reader must still move
      // on to the next group afterwards.
      EXPECT_EQ(reader.nextFrameBytes(), nullptr);
    }
    // The loop ends whenever nextGroup() returns false, which alone does not tell a clean end from
    // a broken stream. The frame count then shows that nothing was lost on the way.
    EXPECT_EQ(reader.stop(), ReadStop::End) << reader.stopMessage();
    EXPECT_EQ(frames, expected.size());
  }
}

// The file as the format's rules give it, built here without the writer:
// each group's tracks gathered in one buffer and deflated in one call, on a
// stream of its own with the format's settings. The writer deflates a group
// in pieces, so the two files agree once every payload is inflated.
std::vector<unsigned char> encodeIndependently(const std::vector<std::vector<Pixel>>& frames,
                                               const std::vector<std::int32_t>& delays,
                                               const std::vector<std::size_t>& groupEnds,
                                               const CaptureStreamParameters& parameters) {
  // Appends the value low byte first: 300 becomes 2C 01 00 00. A negative delay is cast to
  // unsigned before it gets here, so -5 becomes FB FF FF FF.
  const auto word = [](std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
  };
  const int width = parameters.width;
  // Rounds up, so that a partly filled tile at the edge counts: (300 + 127) / 128 = 3.
  const int columns = std::max(1, (width + parameters.tileWidth - 1) / parameters.tileWidth);
  const int rows = (parameters.height + parameters.tileHeight - 1) / parameters.tileHeight;
  std::vector<unsigned char> file;
  std::size_t first = 0;
  // Each entry is the index just past a group's last frame, in rising order: ends of 20 and 25
  // mean frames 0 to 19 and 20 to 24. With no entries the file is empty.
  for (const std::size_t end : groupEnds) {
    std::vector<unsigned char> data;
    // Tiles are the outer loop and frames the inner one, so all versions of one tile in the group
    // lie next to each other in the data. Tiles go from left to right, then down.
    for (int tile = 0; tile < columns * rows; ++tile) {
      const int x = parameters.tileWidth * (tile % columns);
      const int y = parameters.tileHeight * (tile / columns);
      const int w = std::min(parameters.tileWidth, width - x);
      const int h = std::min(parameters.tileHeight, parameters.height - y);
      // Gives one tile of frame f in stored form, top row first. The conversion is written out by
      // hand instead of calling toStoredPixel, so that an error there cannot hide by being on both
      // sides of the comparison.
      const auto tileOf = [&](std::size_t f) {
        std::vector<unsigned char> bytes;
        for (int row = y; row < y + h; ++row) {
          for (int column = x; column < x + w; ++column) {
            const Pixel pixel = frames[f][static_cast<std::size_t>(row * width + column)];
            const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
            if (parameters.pixelFormat == PixelFormat::Rgb16) {
              // Red takes the lowest five bits and blue the highest, and the low byte is written
              // first: pure red is 0x001F and becomes 1F 00.
              const int stored = (red >> 3) | (green >> 2) << 5 | (blue >> 3) << 11;
              bytes.push_back(static_cast<unsigned char>(stored));
              bytes.push_back(static_cast<unsigned char>(stored >> 8));
            } else {
              // Red and blue are kept as their difference from green, modulo 256. With red 16 and
              // green 32 the byte is 240, and adding green back gives 272, which is 16 again, so
              // nothing is lost. Grey pixels give zeros here.
              bytes.push_back(static_cast<unsigned char>(green));
              bytes.push_back(static_cast<unsigned char>(red - green));
              bytes.push_back(static_cast<unsigned char>(blue - green));
            }
          }
        }
        return bytes;
      };
      // The comparison starts afresh in each group, with its first frame stored whole, so a group
      // can be decoded without the one before it.
      std::vector<unsigned char> before = tileOf(first);
      data.insert(data.end(), before.begin(), before.end());
      int run = 0;
      for (std::size_t f = first + 1; f < end; ++f) {
        std::vector<unsigned char> now = tileOf(f);
        if (now == before) {
          ++run;
          continue;
        }
        // If only the fourth of 20 frames changes, the track is the tile, a 2, the new tile and a
        // 16: 1 + 2 + 1 + 16 = 20 frames. A run fits one byte because a group has at most 256
        // frames and the first of them is data.
        data.push_back(static_cast<unsigned char>(run));
        data.insert(data.end(), now.begin(), now.end());
        before = now;
        run = 0;
      }
      // A run that reaches the group's end is written only if it is not empty, unlike the count
      // before a change, which is written even when 0.
      if (run > 0) data.push_back(static_cast<unsigned char>(run));
    }
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is meant for a stream closed with Z_FINISH; the extra bytes leave room for the
    // marker that a flush adds. The output has to fit, as deflate is called only once.
    std::vector<unsigned char> payload(deflateBound(&stream, data.size()) + 64);
    stream.next_in = data.data();
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = payload.data();
    stream.avail_out = static_cast<uInt>(payload.size());
    // The flush brings out all pending data but does not close the stream, so the result is Z_OK
    // and not Z_STREAM_END.
    EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
    payload.resize(payload.size() - stream.avail_out);
    // zlib reports Z_DATA_ERROR when a deflate stream is freed without having been finished, so
    // the result of this call tells nothing here.
    deflateEnd(&stream);
    // Nine words of 4 bytes each, in the order of the file. inflatedFile counts on it: the frame
    // count is the seventh word, at byte 24, followed by the compressed size at 28 and the
    // uncompressed size at 32.
    for (const std::uint32_t value :
         {GroupMagic, static_cast<std::uint32_t>(parameters.pixelFormat), static_cast<std::uint32_t>(width),
          static_cast<std::uint32_t>(parameters.height), static_cast<std::uint32_t>(parameters.tileWidth),
          static_cast<std::uint32_t>(parameters.tileHeight), static_cast<std::uint32_t>(end - first),
          static_cast<std::uint32_t>(payload.size()), static_cast<std::uint32_t>(data.size())}) {
      word(file, value);
    }
    for (std::size_t f = first; f < end; ++f) word(file, static_cast<std::uint32_t>(delays[f]));
    file.insert(file.end(), payload.begin(), payload.end());
    first = end;
  }
  return file;
}

// The file with each payload replaced by what it inflates to (and its
// compressedSize by 0): what two encoders of the same frames must agree on.
std::vector<unsigned char> inflatedFile(const std::vector<unsigned char>& file) {
  std::vector<unsigned char> out;
  std::size_t at = 0;
  // Stops when less than a fixed header is left, and the break below stops at a payload that would
  // run past the end. Either way the position stays short of the file's size, and the check after
  // the loop turns a cut-off group into a failure.
  while (at + GroupHeaderFixedBytes <= file.size()) {
    const std::size_t frames = testing::littleWord(file, at + 24);
    const std::size_t compressed = testing::littleWord(file, at + 28);
    const std::size_t uncompressed = testing::littleWord(file, at + 32);
    const std::size_t headerBytes = GroupHeaderFixedBytes + 4 * frames;
    if (at + headerBytes + compressed > file.size()) break;
    std::vector<unsigned char> header(file.begin() + static_cast<long>(at),
                                      file.begin() + static_cast<long>(at + headerBytes));
    // Only the compressed size is blanked, as it depends on how the group was cut into pieces for
    // deflating. The uncompressed size right after it stays and is compared.
    std::fill(header.begin() + 28, header.begin() + 32, 0);
    out.insert(out.end(), header.begin(), header.end());
    const std::vector<unsigned char> payload(file.begin() + static_cast<long>(at + headerBytes),
                                             file.begin() + static_cast<long>(at + headerBytes + compressed));
    int result = 0;
    const std::vector<unsigned char> data = testing::inflateAll(payload, uncompressed, &result);
    // A payload ends in a flush and not in a final block, so inflating all of it gives Z_OK rather
    // than Z_STREAM_END.
    EXPECT_EQ(result, Z_OK);
    out.insert(out.end(), data.begin(), data.end());
    at += headerBytes + compressed;
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last group";
  return out;
}

// Screens that stand still, change in a few places and scroll, in frame
// sizes that do and do not fill their tiles, with group lengths from 1 up,
// groups ended by their frame count and by their time, some finished in the
// middle of a group, in both pixel formats: what the format's rules and zlib
// give.
TEST(CaptureStreamWriter, FileEqualsAnIndependentEncodingOfTheSameFrames) {
  // finishAfter is the index of the frame after which finish() is called, with -1 for not at all.
  struct Case {
    int width, height, framesPerGroup, tileWidth, tileHeight, frames, finishAfter;
  };
  // The sizes aim at the edges: no frames at all, tiles of a single pixel, one tile as large as
  // the frame, and 17x9 in tiles of 4, which leaves edge tiles one pixel wide and one high. 256 is
  // the longest group the format allows.
  const Case cases[] = {
      {64, 32, 20, 128, 16, 0, -1},    {300, 40, 20, 128, 16, 47, -1},
      {130, 70, 7, 32, 8, 30, 11},     {17, 9, 1, 4, 4, 6, -1},
      {200, 120, 20, 128, 16, 61, 39}, {96, 48, 256, 16, 16, 260, -1},
      {1, 1, 3, 1, 1, 8, 4},           {250, 33, 5, 250, 33, 23, 0},
      {1024, 70, 20, 128, 16, 26, -1},  // a group deflated in several pieces
  };
  for (const PixelFormat format : {PixelFormat::Rgb16, PixelFormat::Rgb24}) {
    for (const Case& c : cases) {
      CaptureStreamParameters parameters{c.width, c.height, c.framesPerGroup, c.tileWidth, c.tileHeight};
      parameters.pixelFormat = format;
      std::vector<unsigned char> bytes;
      std::vector<std::vector<Pixel>> frames;
      std::vector<std::int32_t> delays;
      std::vector<std::size_t> groupEnds;
      {
        auto writer = CaptureStreamWriter::create(std::make_unique<RecordingSink>(bytes), parameters);
        // Three screens high, so that a window of one screen can be moved down it to imitate
        // scrolling.
        MemoryBitmap page(c.width, c.height * 3, 4);
        paint(page, static_cast<std::uint32_t>(c.width));
        std::mt19937 random(static_cast<std::uint32_t>(c.frames));
        std::size_t groupStart = 0;
        std::int64_t groupMs = 0;
        for (int i = 0; i < c.frames; ++i) {
          const int phase = (i / 9) % 3;  // still, a few changes, scrolling
          if (phase == 1) {
            for (int change = 0; change < 2; ++change)
              rowAddress(page, static_cast<int>(random() % (c.height * 3)))[random() % c.width] = random();
          }
          // The remainder keeps the offset at no more than two screen heights, so the window's
          // last row stays inside the page of three.
          const int scroll = phase == 2 ? (i % 9) * 3 % (c.height * 2 + 1) : 0;
          SubBitmap view(&page, 0, scroll, c.width, c.height);
          // Delays run from -5 to 84 ms; a negative one lowers the group's time.
          writer->addFrame(&view, (i * 37) % 90 - 5);
          frames.emplace_back();
          for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) frames.back().push_back(rowAddress(view, y)[x]);
          }
          delays.push_back((i * 37) % 90 - 5);
          groupMs += delays.back();
          // The test keeps its own count of where groups must end, by frame count, by time or by
          // finish(). The conditions share one branch, so a frame that meets several of them ends
          // one group and does not add an empty one.
          if (frames.size() - groupStart == static_cast<std::size_t>(c.framesPerGroup) ||
              2 * groupMs + delays.back() > 2 * DefaultMaxGroupMs || i == c.finishAfter) {
            groupEnds.push_back(frames.size());
            groupStart = frames.size();
            groupMs = 0;
          }
          if (i == c.finishAfter) {
            EXPECT_TRUE(writer->finish());
          }
        }
        // Frames left after the last boundary form the group that the writer's destructor writes.
        if (frames.size() > groupStart) groupEnds.push_back(frames.size());
      }
      EXPECT_EQ(inflatedFile(bytes), inflatedFile(encodeIndependently(frames, delays, groupEnds, parameters)))
          << static_cast<int>(format) << " bits, " << c.width << "x" << c.height << ", " << c.frames << " frames by "
          << c.framesPerGroup;
    }
  }
}

// Frames that change in places, a scroll and noise, big enough that a group
// is deflated in many pieces: one thread and many write the same bytes.
TEST(CaptureStreamWriter, OneWorkerAndManyWriteTheSameFile) {
  const int width = 1024;
  const int height = 256;
  std::vector<unsigned char> files[3];
  const int workers[] = {1, 3, MaxCompressionWorkers};
  for (int w = 0; w < 3; ++w) {
    CaptureStreamParameters parameters{width, height};
    parameters.maxWorkers = workers[w];
    auto writer = CaptureStreamWriter::create(std::make_unique<RecordingSink>(files[w]), parameters);
    MemoryBitmap page(width, height * 2, 4);
    paint(page, 3);
    MemoryBitmap noise(width, height / 4, 4);
    for (int i = 0; i < 47; ++i) {
      // The noise changes every second frame and covers rows 40 to 103 of the page, so each group
      // mixes data that hardly compresses with tiles that stand still.
      paint(noise, static_cast<std::uint32_t>(i / 2));
      for (int y = 0; y < noise.getHeight(); ++y) std::copy_n(rowAddress(noise, y), width, rowAddress(page, y + 40));
      // Every fifth frame is shifted down by i rows, at most 45, which stays well within a page
      // twice the screen's height.
      SubBitmap view(&page, 0, i % 5 == 0 ? i : 0, width, height);
      writer->addFrame(&view, 30 + i % 7);
    }
    ASSERT_TRUE(writer->finish());
  }
  // Makes sure that the comparison covers several groups, since equality of short files would say
  // little about the order in which workers deliver their pieces.
  ASSERT_GT(walkStream(files[0]).groups.size(), 2u);
  EXPECT_EQ(walkStream(files[0]).error, "");
  EXPECT_TRUE(files[1] == files[0]) << workers[1] << " workers";
  EXPECT_TRUE(files[2] == files[0]) << workers[2] << " workers";
}

// A disk that does not keep up holds the groups' records until they are
// written; with every record allowed in use, frames are dropped and their
// delays go to the next frame kept, so the file's times stay true.
TEST(CaptureStreamWriter, FramesFindingNoRoomAreDroppedAndTheirDelaysCarried) {
  std::vector<unsigned char> bytes;
  auto sink = std::make_unique<testing::GatedSink>(bytes);
  // As with any sink handed to a writer, the reference stays good only while the writer lives; the
  // test needs it to release the blocked writes later.
  testing::GatedSink& gate = *sink;
  CaptureStreamParameters parameters{32, 16, 4};
  parameters.maxHeldFrameBytes = 1;  // the least: two groups
  auto writer = CaptureStreamWriter::create(std::move(sink), parameters);
  MemoryBitmap frame(32, 16, 4);
  for (int i = 0; i < 12; ++i) {
    paint(frame, static_cast<std::uint32_t>(i));
    writer->addFrame(&frame, 10);
  }
  // Two groups of four hold the first 8 frames while the gate is shut, so the last 4 of the 12
  // find no room.
  EXPECT_EQ(writer->droppedFrames(), 4);
  EXPECT_TRUE(writer->droppingFrames());
  gate.openGate();
  // The gate has to be open by now, because finish() returns only when the held groups have been
  // written.
  EXPECT_TRUE(writer->finish());
  // The first of these frames takes over the 4 * 10 ms of the dropped ones and is stored with 10 +
  // 40 = 50. Four of them fill the third group and the fifth starts the fourth.
  for (int i = 0; i < 5; ++i) writer->addFrame(&frame, 10);
  EXPECT_EQ(writer->droppedFrames(), 4);
  EXPECT_FALSE(writer->droppingFrames()) << "the last drop was more than a group's frames ago";
  EXPECT_TRUE(writer->finish());
  const auto walk = walkStream(bytes);
  ASSERT_EQ(walk.error, "");
  ASSERT_EQ(walk.groups.size(), 4u);
  EXPECT_EQ(walk.groups[1].delays, (std::vector<std::int32_t>{10, 10, 10, 10}));
  EXPECT_EQ(walk.groups[2].delays, (std::vector<std::int32_t>{50, 10, 10, 10}));
  EXPECT_EQ(walk.groups[3].delays, (std::vector<std::int32_t>{10}));
}

// The frame is not repainted, so past each group's first frame there are only runs. The 30 frames
// make one group that fills up and one that finish() cuts short.
TEST(CaptureStreamWriter, HealthyStreamIsIntact) {
  std::vector<unsigned char> bytes;
  auto writer = writerInto(bytes, 32, 32);
  MemoryBitmap frame(32, 32, 4);
  for (int i = 0; i < 30; ++i) writer->addFrame(&frame, i);
  EXPECT_TRUE(writer->finish());
  EXPECT_EQ(writer->damage(), StreamDamage::None);
  EXPECT_EQ(writer->describeDamage(), "intact");
}

TEST(CaptureStreamWriter, LostBytesMakeTheStreamDamagedAndTheRestIsStillWritten) {
  std::vector<unsigned char> healthy;
  std::vector<unsigned char> failing;
  MemoryBitmap frame(64, 64, 4);
  auto good = writerInto(healthy, 64, 64);
  CaptureStreamParameters parameters;
  parameters.width = parameters.height = 64;
  // This sink takes 100 bytes and fails from there on, while the other writer gets the same frames
  // and shows what the whole file would have been.
  auto bad = CaptureStreamWriter::create(std::make_unique<RecordingSink>(failing, 100), parameters);
  for (int i = 0; i < 50; ++i) {
    paint(frame, static_cast<std::uint32_t>(i));
    good->addFrame(&frame, i);
    bad->addFrame(&frame, i);
  }
  EXPECT_TRUE(good->finish());
  EXPECT_FALSE(bad->finish());
  EXPECT_EQ(bad->damage(), StreamDamage::WriteFailed);
  EXPECT_EQ(bad->sinkHealth().firstFailure.fileOffset, 100u);
  // The loss counts everything after the first failure, not just the write that failed, so the
  // writer must go on encoding and offering its groups to the sink.
  EXPECT_EQ(bad->sinkHealth().bytesLost, healthy.size() - 100);
  EXPECT_NE(bad->describeDamage().find("disk is full"), std::string::npos) << bad->describeDamage();
  // What did reach the sink must be the unaltered beginning of the healthy file.
  EXPECT_TRUE(std::equal(failing.begin(), failing.end(), healthy.begin()));
}

// Group 1 changes everywhere in every frame and needs far more compressed
// room than the cap allows; the still groups around it need little.
TEST(CaptureStreamWriter, AGroupThatRunsOutOfMemoryIsLeftOutAndLaterGroupsReadBack) {
  const int width = 256;
  const int height = 64;
  std::vector<unsigned char> bytes;
  CaptureStreamParameters parameters;
  parameters.width = width;
  parameters.height = height;
  // A frame has 256 * 64 * 2 = 32 KiB of stored pixels. Twenty frames of noise come to 640 KiB,
  // which deflate cannot shrink to 256, while a still group needs little more than one frame.
  parameters.maxCompressedBytes = 256 * 1024;
  auto writer = CaptureStreamWriter::create(std::make_unique<RecordingSink>(bytes), parameters);
  MemoryBitmap frame(width, height, 4);
  std::vector<std::vector<StoredPixel>> expected;
  for (int i = 0; i < 65; ++i) {
    // Frames 0 to 19 share one seed and 40 to 64 another, so they stand still; frames 20 to 39
    // each get their own, 120 to 139.
    paint(frame, static_cast<std::uint32_t>(i < 20 ? 1 : i < 40 ? 100 + i : 2));
    writer->addFrame(&frame, i);
    if (i >= 40) {
      expected.emplace_back();
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) expected.back().push_back(toStoredPixel(rowAddress(frame, y)[x]));
      }
    }
  }
  // finish() reports the loss although the groups after it were written.
  EXPECT_FALSE(writer->finish());
  EXPECT_EQ(writer->damage(), StreamDamage::OutOfMemory);
  EXPECT_NE(writer->describeDamage().find("memory ran out"), std::string::npos) << writer->describeDamage();

  const auto walk = walkStream(bytes);
  ASSERT_EQ(walk.error, "");
  // Of the four groups encoded, the second is missing as a whole, header and delays included. The
  // others hold frames 0 to 19, 40 to 59 and 60 to 64.
  ASSERT_EQ(walk.groups.size(), 3u);
  std::vector<std::int32_t> firstDelays(20);
  std::iota(firstDelays.begin(), firstDelays.end(), 0);
  EXPECT_EQ(walk.groups[0].delays, firstDelays);
  std::vector<std::int32_t> laterDelays(25);
  std::iota(laterDelays.begin(), laterDelays.end(), 40);
  EXPECT_EQ(walk.groups[1].delays, std::vector<std::int32_t>(laterDelays.begin(), laterDelays.begin() + 20));
  EXPECT_EQ(walk.groups[2].delays, std::vector<std::int32_t>(laterDelays.begin() + 20, laterDelays.end()));
  for (int f = 0; f < 25; ++f) {
    // Values of f from 0 to 19 fall in the second walked group and 20 to 24 in the third, each
    // counted from its group's first frame.
    EXPECT_EQ(walk.groups[1 + f / 20].frames[static_cast<std::size_t>(f % 20)], expected[static_cast<std::size_t>(f)])
        << "frame " << 40 + f;
  }
  CaptureStreamReader reader(memorySource(bytes.data(), bytes.size()));
  int groups = 0;
  while (reader.nextGroup()) ++groups;
  // The group left out must leave no partial bytes behind, or the reader would stop there and not
  // at the end.
  EXPECT_EQ(reader.stop(), ReadStop::End) << reader.stopMessage();
  EXPECT_EQ(groups, 3);
}

TEST(CaptureStreamWriter, ParametersOutsideTheFormatWriteNothing) {
  struct Case {
    int width, height, framesPerGroup, tileWidth, tileHeight;
    PixelFormat format = PixelFormat::Rgb16;
  };
  const Case cases[] = {
      {0, 10, 20, 128, 16},
      {10, 0, 20, 128, 16},
      {10, 10, 0, 128, 16},
      {10, 10, 257, 128, 16},
      {10, 10, 20, 0, 16},
      {10, 10, 20, 128, -1},
      {40000, 40000, 20, 128, 16},                    // 20 frames of 3.2 GB do not fit a group
      {7300, 7300, 20, 128, 16, PixelFormat::Rgb24},  // they fit at 16 bits, not at 24
      {10, 10, 20, 128, 16, static_cast<PixelFormat>(32)},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes;
    CaptureStreamParameters parameters{c.width, c.height, c.framesPerGroup, c.tileWidth, c.tileHeight};
    parameters.pixelFormat = c.format;
    auto writer = CaptureStreamWriter::create(std::make_unique<RecordingSink>(bytes), parameters);
    // Sizes that no bitmap can have, or that would take gigabytes, are replaced by 1. The writer
    // must refuse on its parameters, whatever frame it is given.
    MemoryBitmap frame(c.width > 0 && c.width < 100 ? c.width : 1, c.height > 0 && c.height < 100 ? c.height : 1, 4);
    writer->addFrame(&frame, 0);
    // create() still returns a usable object for bad parameters; the refusal shows only in
    // finish() and damage().
    EXPECT_FALSE(writer->finish()) << c.width << "x" << c.height << ", " << static_cast<int>(c.format) << " bits";
    EXPECT_EQ(writer->damage(), StreamDamage::InvalidParameters);
    EXPECT_TRUE(bytes.empty());
  }
  // The 24-bit case is refused for its pixels alone.
  EXPECT_TRUE(validParameters({7300, 7300, 20, 128, 16}));
}

TEST(CaptureStreamWriter, UnopenableFileIsReportedAndNothingBreaks) {
  auto writer = CaptureStreamWriter::create("no-such-directory/x/capture.vrl", {16, 16});
  MemoryBitmap frame(16, 16, 4);
  // 25 frames go beyond one full group, so a finished group is handed on for writing with no open
  // file behind it, and not only at finish().
  for (int i = 0; i < 25; ++i) writer->addFrame(&frame, i);
  EXPECT_FALSE(writer->finish());
  EXPECT_EQ(writer->damage(), StreamDamage::FileNotOpened);
}

}  // namespace
}  // namespace vistrel
