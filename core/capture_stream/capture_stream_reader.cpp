// The capture stream reader. Each group is taken in three steps: its header
// is checked against the file and against the first group, its payload is
// inflated to exactly the declared size, and every tile track is walked once
// with bounds checks (while inflating, when no frames are wanted). Only then
// are frames rebuilt, one at a time, into a single frame buffer: a tile that
// did not change is simply left in place. A group of one frame is its tiles
// one after another, so it is laid straight into the frame buffer as it
// inflates and its data is never held.
#include "capture_stream/capture_stream_reader.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "capture_stream/pixel_format.h"
#include "capture_stream/track_walker.h"
#include "system/utf8_file_stream.h"

namespace vistrel {

namespace {

std::uint32_t wordAt(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

class FileSource final : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file(file) {
    if (std::fseek(file, 0, SEEK_END) == 0) {
#ifdef _WIN32
      const long long end = _ftelli64(file);
#else
      const long long end = ftello(file);
#endif
      measured = end >= 0;
      if (measured) length = static_cast<std::uint64_t>(end);
    }
  }
  ~FileSource() override { std::fclose(file); }

  // False for a file whose end cannot be found (a pipe, say), which must not
  // pass for an empty recording.
  bool isMeasured() const { return measured; }
  std::uint64_t size() const override { return length; }
  bool read(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset > length || count > length - offset) return false;
#ifdef _WIN32
    if (_fseeki64(file, static_cast<long long>(offset), SEEK_SET) != 0) return false;
#else
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
#endif
    return std::fread(buffer, 1, count, file) == count;
  }

 private:
  std::FILE* file;
  std::uint64_t length = 0;
  bool measured = false;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const unsigned char* data, std::size_t length) : data(data), length(length) {}
  std::uint64_t size() const override { return length; }
  bool read(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset > length || count > length - offset) return false;
    if (count > 0) std::memcpy(buffer, data + offset, count);
    return true;
  }

 private:
  const unsigned char* data;
  std::size_t length;
};

// Inflated bytes are taken this many at a time when they are only checked.
constexpr std::size_t CheckedChunkBytes = 1 << 20;
// The smallest block the inflated data starts in; it doubles as the payload
// really delivers more.
constexpr std::uint64_t FirstDataBlockBytes = 1 << 20;

std::string describeBytes(std::int64_t bytes) {
  constexpr std::int64_t gib = std::int64_t{1} << 30;
  constexpr std::int64_t mib = std::int64_t{1} << 20;
  if (bytes >= gib && bytes % gib == 0) return std::to_string(bytes / gib) + " GiB";
  if (bytes >= mib && bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Lays a one-frame group's data, its tiles one after another, into a frame
// buffer as it inflates, whatever the pieces it comes in. Tiles are taken in
// row-major order, so the data reaches the frame's rows top to bottom; tiles
// as wide as the frame or one row high leave the data in the frame's own
// order, which is simply copied.
class TileScatter {
 public:
  explicit TileScatter(const TileGrid& grid)
      : grid(grid),
        frameRowBytes(static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.pixelBytes)),
        inFrameOrder(grid.columns == 1 || grid.tileHeight == 1) {
    startTile();
  }

  // The frame rows that the next byte of data lands in or above.
  int rowsReached() const {
    const int bottom = (row + 1) * grid.tileHeight;
    return bottom < grid.height ? bottom : grid.height;
  }

  // Copies count bytes into frame, which must hold rowsReached() rows once
  // the bytes are taken; the caller sees to it that no more than the tiles'
  // data arrives.
  template <typename HoldRows>
  bool take(const unsigned char* bytes, std::size_t count, HoldRows holdRows) {
    if (inFrameOrder) {
      unsigned char* frame = holdRows(static_cast<int>((taken + count + frameRowBytes - 1) / frameRowBytes));
      if (frame == nullptr) return false;
      std::memcpy(frame + taken, bytes, count);
      taken += count;
      return true;
    }
    while (count > 0) {
      unsigned char* frame = holdRows(rowsReached());
      if (frame == nullptr) return false;
      const std::size_t rowLeft = tileRowBytes - rowOffset;
      const std::size_t piece = rowLeft < count ? rowLeft : count;
      std::memcpy(frame + static_cast<std::size_t>(rect.y + rowInTile) * frameRowBytes +
                      static_cast<std::size_t>(rect.x) * static_cast<std::size_t>(grid.pixelBytes) + rowOffset,
                  bytes, piece);
      bytes += piece;
      count -= piece;
      rowOffset += piece;
      if (rowOffset < tileRowBytes) continue;
      rowOffset = 0;
      if (++rowInTile < rect.height) continue;
      if (++column == grid.columns) {
        column = 0;
        ++row;
      }
      startTile();
    }
    return true;
  }

 private:
  void startTile() {
    rect = TileRect::at(grid, column, row);
    tileRowBytes = rect.rowBytes();
    rowInTile = 0;
    rowOffset = 0;
  }

  TileGrid grid;
  std::size_t frameRowBytes;
  bool inFrameOrder;
  std::size_t taken = 0;  // bytes taken so far, when they are in frame order
  int column = 0;
  int row = 0;
  TileRect rect;
  std::size_t tileRowBytes = 0;
  int rowInTile = 0;
  std::size_t rowOffset = 0;  // bytes of the current tile row already taken
};

template <typename T>
std::unique_ptr<T[]> allocate(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]);
}

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path) {
  std::FILE* file = openFileUtf8(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  auto source = std::make_unique<FileSource>(file);
  if (!source->isMeasured()) return nullptr;
  return source;
}

std::unique_ptr<ByteSource> memorySource(const unsigned char* data, std::size_t size) {
  return std::make_unique<MemorySource>(data, size);
}

std::unique_ptr<CaptureStreamReader> CaptureStreamReader::open(const std::string& path, const ReadOptions& options) {
  return std::make_unique<CaptureStreamReader>(openFileSource(path), options);
}

CaptureStreamReader::CaptureStreamReader(std::unique_ptr<ByteSource> source, const ReadOptions& options)
    : source(std::move(source)), options(options) {
  if (!this->source) fail(ReadStop::ReadFailed, "the file could not be opened");
}

CaptureStreamReader::~CaptureStreamReader() = default;

void CaptureStreamReader::FreeBlock::operator()(void* block) const { std::free(block); }

std::uint64_t CaptureStreamReader::fileSize() const { return source ? source->size() : 0; }

bool CaptureStreamReader::fail(ReadStop reason, const std::string& why) {
  stopReason = reason;
  message = why;
  current.frameCount = 0;
  framesGiven = 0;
  data.reset();
  dataCapacity = 0;
  trackPositions.reset();
  return false;
}

std::string CaptureStreamReader::where() const {
  return "group " + std::to_string(current.index) + " at offset " + std::to_string(offset);
}

bool CaptureStreamReader::startGroup() {
  if (stopReason != ReadStop::None) return false;
  current = GroupInfo{};
  framesGiven = 0;
  data.reset();
  dataCapacity = 0;
  trackPositions.reset();
  const std::uint64_t size = source->size();
  if (offset >= size) return fail(ReadStop::End, "end of stream after " + std::to_string(groupsRead) + " groups");
  current.index = groupsRead;
  current.fileOffset = offset;
  return readHeader(size - offset);
}

void CaptureStreamReader::endGroup(std::uint64_t headerBytes) {
  if (groupsRead == 0) first = current;
  ++groupsRead;
  offset += headerBytes + current.compressedSize;
}

bool CaptureStreamReader::nextGroup() {
  if (!startGroup()) return false;
  const std::uint64_t headerBytes = GroupHeaderFixedBytes + 4ull * static_cast<std::uint64_t>(current.frameCount);
  auto payload = allocate<unsigned char>(current.compressedSize);
  if (!payload) return fail(ReadStop::OutOfMemory, "memory ran out reading " + where());
  if (!source->read(offset + headerBytes, payload.get(), current.compressedSize)) {
    return fail(ReadStop::ReadFailed, "the file could not be read at offset " + std::to_string(offset + headerBytes));
  }
  if (!inflatePayload(payload.get())) return false;
  payload.reset();
  if (options.frames && current.frameCount > 1) {
    if (!walkTracks()) return false;
    // Every group has the first group's frame size, so one buffer serves all.
    if (!holdFrameRows(current.height)) return fail(ReadStop::OutOfMemory, "memory ran out reading " + where());
  }
  endGroup(headerBytes);
  return true;
}

bool CaptureStreamReader::skipGroup() {
  if (!startGroup()) return false;
  // None of its frames is given.
  framesGiven = current.frameCount;
  endGroup(GroupHeaderFixedBytes + 4ull * static_cast<std::uint64_t>(current.frameCount));
  return true;
}

bool CaptureStreamReader::readHeader(std::uint64_t remaining) {
  unsigned char fixed[GroupHeaderFixedBytes];
  if (remaining < GroupHeaderFixedBytes) {
    // A cut-off header still starts with the magic; other stray bytes at the
    // end are damage, not a recording cut short.
    const std::size_t magicBytes = remaining < 4 ? static_cast<std::size_t>(remaining) : 4;
    const unsigned char magic[4] = {GroupMagic & 0xFF, (GroupMagic >> 8) & 0xFF, (GroupMagic >> 16) & 0xFF,
                                    GroupMagic >> 24};
    if (!source->read(offset, fixed, magicBytes)) {
      return fail(ReadStop::ReadFailed, "the file could not be read at offset " + std::to_string(offset));
    }
    if (std::memcmp(fixed, magic, magicBytes) != 0) {
      return fail(ReadStop::Corrupt, where() + " is corrupt: its " + std::to_string(remaining) +
                                         " bytes do not start with the group magic");
    }
    return fail(ReadStop::Truncated, "the file ends inside the header of " + where() + " (" +
                                         std::to_string(remaining) + " of " + std::to_string(GroupHeaderFixedBytes) +
                                         " bytes)");
  }
  if (!source->read(offset, fixed, GroupHeaderFixedBytes)) {
    return fail(ReadStop::ReadFailed, "the file could not be read at offset " + std::to_string(offset));
  }
  const auto corrupt = [&](const std::string& why) { return fail(ReadStop::Corrupt, where() + " is corrupt: " + why); };
  if (wordAt(fixed) != GroupMagic) return corrupt("it does not start with the group magic");
  if (!pixelFormatOf(wordAt(fixed + 4), current.pixelFormat)) {
    return fail(ReadStop::Unsupported, where() + " holds pixels of " + std::to_string(wordAt(fixed + 4)) +
                                           " bits, a format this reader does not know (it reads 16 and 24)");
  }
  const std::uint32_t fields[5] = {wordAt(fixed + 8), wordAt(fixed + 12), wordAt(fixed + 16), wordAt(fixed + 20),
                                   wordAt(fixed + 24)};
  for (std::uint32_t field : fields) {
    if (field == 0 || field > 0x7FFFFFFF) return corrupt("a size or frame count is zero or negative");
  }
  current.width = static_cast<int>(fields[0]);
  current.height = static_cast<int>(fields[1]);
  current.tileWidth = static_cast<int>(fields[2]);
  current.tileHeight = static_cast<int>(fields[3]);
  current.compressedSize = wordAt(fixed + 28);
  current.uncompressedSize = wordAt(fixed + 32);
  if (fields[4] > static_cast<std::uint32_t>(MaxFramesPerGroup)) {
    return corrupt(std::to_string(fields[4]) + " frames exceed the " + std::to_string(MaxFramesPerGroup) +
                   " a group can hold");
  }
  current.frameCount = static_cast<int>(fields[4]);
  if (groupsRead > 0 && (current.width != first.width || current.height != first.height ||
                         current.tileWidth != first.tileWidth || current.tileHeight != first.tileHeight)) {
    return corrupt("its frame or tile size differs from the first group's");
  }
  if (groupsRead > 0 && current.pixelFormat != first.pixelFormat) {
    return corrupt("its pixels of " + std::to_string(static_cast<int>(current.pixelFormat)) +
                   " bits differ from the first group's");
  }

  // Frame 0 of every tile is stored whole and each later frame costs at most
  // its tiles' data plus a run byte per tile, which bounds the inflated size.
  const std::int64_t pixels = static_cast<std::int64_t>(current.width) * current.height;
  const int pixelBytes = storedPixelBytes(current.pixelFormat);
  if (pixels > MaxGroupDataBytes / pixelBytes) return corrupt("its frames are larger than a group can hold");
  if (options.frames && pixels > options.maxFrameBitmapBytes / static_cast<std::int64_t>(sizeof(Pixel))) {
    return fail(ReadStop::TooLarge, where() + ": frames of " + std::to_string(current.width) + " x " +
                                        std::to_string(current.height) + " pixels exceed the " +
                                        describeBytes(options.maxFrameBitmapBytes) + " limit");
  }
  grid = TileGrid::of(current.width, current.height, current.tileWidth, current.tileHeight, current.pixelFormat);
  const std::int64_t frameBytes = pixels * pixelBytes;
  const std::int64_t frames = current.frameCount;
  const std::int64_t smallest = frameBytes + (frames > 1 ? grid.tileCount() : 0);
  const std::int64_t largest = frames * frameBytes + (frames - 1) * grid.tileCount();
  const std::int64_t declared = current.uncompressedSize;
  if (declared < smallest || declared > largest || declared > MaxGroupDataBytes) {
    return corrupt("it declares " + std::to_string(declared) + " bytes of frame data, which " + std::to_string(frames) +
                   " frames of " + std::to_string(current.width) + " x " + std::to_string(current.height) +
                   " cannot occupy");
  }
  if (declared > static_cast<std::int64_t>(current.compressedSize) * MaxInflateRatio) {
    return corrupt("its " + std::to_string(current.compressedSize) + " compressed bytes cannot inflate to " +
                   std::to_string(declared));
  }

  const std::uint64_t headerBytes = GroupHeaderFixedBytes + 4ull * static_cast<std::uint64_t>(frames);
  if (remaining < headerBytes + current.compressedSize) {
    return fail(ReadStop::Truncated, "the file ends inside " + where() + ": the group needs " +
                                         std::to_string(headerBytes + current.compressedSize) + " bytes, " +
                                         std::to_string(remaining) + " remain");
  }
  unsigned char delays[4 * MaxFramesPerGroup];
  if (!source->read(offset + GroupHeaderFixedBytes, delays, static_cast<std::size_t>(4 * frames))) {
    return fail(ReadStop::ReadFailed, "the file could not be read at offset " + std::to_string(offset));
  }
  for (int f = 0; f < current.frameCount; ++f) {
    current.delays.push_back(static_cast<std::int32_t>(wordAt(delays + 4 * f)));
  }
  return true;
}

// The data block grows with what inflating really produces, so a header that
// declares far more than its payload holds costs nothing.
bool CaptureStreamReader::holdMoreData(std::uint64_t produced) {
  const std::uint64_t declared = current.uncompressedSize;
  if (dataCapacity > produced) return true;
  std::uint64_t wanted = dataCapacity == 0 ? FirstDataBlockBytes : dataCapacity * 2;
  if (wanted > declared) wanted = declared;
  void* grown = std::realloc(data.get(), static_cast<std::size_t>(wanted));
  if (grown == nullptr) return false;
  data.release();
  data.reset(static_cast<unsigned char*>(grown));
  dataCapacity = wanted;
  return true;
}

// The frame buffer grows, like the data block, with the rows that inflating
// really reaches.
bool CaptureStreamReader::holdFrameRows(int rows) {
  const std::size_t rowBytes = static_cast<std::size_t>(current.width) * static_cast<std::size_t>(grid.pixelBytes);
  // A stream's groups share one format, so a buffer of other rows is never
  // kept.
  if (rowBytes != frameRowBytes) {
    frame.reset();
    frameRows = 0;
    frameRowBytes = rowBytes;
  }
  if (frameRows >= rows) return true;
  int wanted = frameRows * 2;
  const std::size_t firstRows = FirstDataBlockBytes / rowBytes;
  if (static_cast<std::size_t>(wanted) < firstRows) wanted = static_cast<int>(firstRows);
  if (wanted < rows) wanted = rows;
  if (wanted > current.height) wanted = current.height;
  void* grown = std::realloc(frame.get(), static_cast<std::size_t>(wanted) * rowBytes);
  if (grown == nullptr) return false;
  frame.release();
  frame.reset(static_cast<unsigned char*>(grown));
  frameRows = wanted;
  return true;
}

bool CaptureStreamReader::inflatePayload(const unsigned char* payload) {
  // Groups of one frame are a frame's tiles one after another, which the
  // header's size check has already matched, and go straight into the
  // frame; others are walked here when their data is not kept.
  const bool checkWhileInflating = !options.frames && current.frameCount > 1;
  const bool intoFrame = options.frames && current.frameCount == 1;
  TileScatter scatter(grid);
  const auto holdRows = [&](int rows) { return holdFrameRows(rows) ? frame.get() : nullptr; };
  std::unique_ptr<unsigned char[]> chunk;
  if (!options.frames || intoFrame) {
    chunk = allocate<unsigned char>(CheckedChunkBytes);
    if (!chunk) return fail(ReadStop::OutOfMemory, "memory ran out inflating " + where());
  }
  TrackWalker walker(grid, current.frameCount, current.uncompressedSize);

  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit2(&stream, DeflateWindowBits) != Z_OK) {
    return fail(ReadStop::OutOfMemory, "the decompressor could not start for " + where());
  }
  stream.next_in = const_cast<Bytef*>(payload);
  stream.avail_in = current.compressedSize;
  const std::uint64_t declared = current.uncompressedSize;
  std::uint64_t produced = 0;
  // Room for what the payload yields beyond its declared size: inflating
  // goes on until zlib has nothing left to give, so that output it still
  // holds back is caught as well as input not yet taken.
  unsigned char beyond[64];
  bool excess = false;
  bool trailing = false;
  bool outOfMemory = false;
  int result = Z_OK;
  for (;;) {
    unsigned char* target = beyond;
    std::uint64_t room = sizeof beyond;
    if (produced < declared) {
      if (options.frames && !intoFrame) {
        if (!holdMoreData(produced)) {
          outOfMemory = true;
          break;
        }
        target = data.get() + produced;
        room = dataCapacity - produced;
      } else {
        target = chunk.get();
        room = declared - produced < CheckedChunkBytes ? declared - produced : CheckedChunkBytes;
      }
    }
    stream.next_out = target;
    stream.avail_out = static_cast<uInt>(room);
    result = inflate(&stream, Z_NO_FLUSH);
    const std::uint64_t got = room - stream.avail_out;
    if (got > 0 && produced >= declared) {
      excess = true;
      break;
    }
    if (checkWhileInflating && got > 0 && !walker.consume(target, static_cast<std::size_t>(got))) break;
    if (intoFrame && got > 0 && produced < declared && !scatter.take(target, static_cast<std::size_t>(got), holdRows)) {
      outOfMemory = true;
      break;
    }
    produced += got;
    if (result == Z_STREAM_END) {
      trailing = stream.avail_in > 0;
      break;
    }
    // Z_BUF_ERROR: nothing more comes out of the input given.
    if (result != Z_OK) break;
  }
  const std::string zlibMessage = stream.msg != nullptr ? stream.msg : "";
  inflateEnd(&stream);
  const auto corrupt = [&](const std::string& why) { return fail(ReadStop::Corrupt, where() + " is corrupt: " + why); };
  if (outOfMemory) return fail(ReadStop::OutOfMemory, "memory ran out inflating " + where());
  if (!walker.problem().empty()) return corrupt(walker.problem());
  if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_ERROR || result == Z_MEM_ERROR) {
    return corrupt("its payload does not inflate" + (zlibMessage.empty() ? "" : " (" + zlibMessage + ")"));
  }
  if (excess) return corrupt("its payload holds more than the " + std::to_string(declared) + " bytes declared");
  if (produced < declared) {
    return corrupt("its payload inflates to " + std::to_string(produced) + " of the " + std::to_string(declared) +
                   " bytes declared");
  }
  if (trailing) {
    return corrupt(std::to_string(stream.avail_in) + " bytes of its payload follow the end of the compressed data");
  }
  if (checkWhileInflating && !walker.finish()) return corrupt(walker.problem());
  return true;
}

bool CaptureStreamReader::walkTracks() {
  // The header check has found room in the data for a run byte per tile, and
  // the data really is that long, so this table is smaller than the data.
  const std::int64_t tileCount = grid.tileCount();
  trackPositions = allocate<std::uint32_t>(static_cast<std::size_t>(tileCount));
  if (!trackPositions) return fail(ReadStop::OutOfMemory, "memory ran out reading " + where());
  TrackWalker walker(grid, current.frameCount, current.uncompressedSize, trackPositions.get());
  if (!walker.consume(data.get(), current.uncompressedSize) || !walker.finish()) {
    return fail(ReadStop::Corrupt, where() + " is corrupt: " + walker.problem());
  }
  return true;
}

void CaptureStreamReader::copyTile(const TileRect& rect, std::uint32_t position) {
  const std::size_t rowBytes = rect.rowBytes();
  const unsigned char* source = data.get() + position;
  for (int row = 0; row < rect.height; ++row) {
    unsigned char* target = frame.get() + static_cast<std::size_t>(rect.y + row) * frameRowBytes +
                            static_cast<std::size_t>(rect.x) * static_cast<std::size_t>(rect.pixelBytes);
    std::memcpy(target, source, rowBytes);
    source += rowBytes;
  }
}

const StoredPixel* CaptureStreamReader::nextFrame() {
  if (current.pixelFormat != PixelFormat::Rgb16) return nullptr;
  // Rows start at even offsets of a block from realloc, aligned for any type.
  return reinterpret_cast<const StoredPixel*>(nextFrameBytes());
}

const unsigned char* CaptureStreamReader::nextFrameBytes() {
  if (!options.frames || framesGiven >= current.frameCount) return nullptr;
  // A group of one frame was laid into the frame as it inflated.
  if (current.frameCount == 1) {
    ++framesGiven;
    return frame.get();
  }
  std::int64_t tile = 0;
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column, ++tile) {
      std::uint32_t& position = trackPositions[static_cast<std::size_t>(tile)];
      if (framesGiven > 0) {
        // A run byte: the tile stays for that many more frames, then its
        // data follows.
        unsigned char& run = data.get()[position];
        if (run > 0) {
          --run;
          continue;
        }
        ++position;
      }
      const TileRect rect = TileRect::at(grid, column, row);
      copyTile(rect, position);
      position += static_cast<std::uint32_t>(rect.bytes());
    }
  }
  ++framesGiven;
  return frame.get();
}

void expandStoredFrame(const StoredPixel* pixels, int width, int height, PixelBitmap& bitmap) {
  expandStoredFrame(reinterpret_cast<const unsigned char*>(pixels), PixelFormat::Rgb16, width, height, bitmap);
}

void expandStoredFrame(const unsigned char* pixels, PixelFormat format, int width, int height, PixelBitmap& bitmap) {
  if (pixels == nullptr || !hasPixels(&bitmap) || bitmap.getWidth() != width || bitmap.getHeight() != height) return;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(storedPixelBytes(format));
  for (int y = 0; y < height; ++y) {
    expandPixels(format, pixels + static_cast<std::size_t>(y) * rowBytes, width, rowAddress(bitmap, y));
  }
}

}  // namespace vistrel
