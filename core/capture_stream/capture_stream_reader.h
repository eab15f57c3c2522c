// Reading capture streams (.vrl) back, group by group and frame by frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture_stream/stream_format.h"
#include "raster/memory_bitmap.h"
#include "raster/pixel_bitmap.h"

namespace vistrel {

// Random-access bytes to read a stream from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  virtual std::uint64_t size() const = 0;
  // Reads exactly length bytes at offset; false when that is not possible.
  virtual bool read(std::uint64_t offset, void* buffer, std::size_t length) = 0;

 protected:
  ByteSource() = default;
};

// The file at path, or none when it cannot be opened or its size cannot be
// found.
std::unique_ptr<ByteSource> openFileSource(const std::string& path);
// size bytes at data, which must outlive the source.
std::unique_ptr<ByteSource> memorySource(const unsigned char* data, std::size_t size);

struct GroupInfo {
  int index = 0;                 // 0 for the first group of the file
  std::uint64_t fileOffset = 0;  // where its header starts
  int width = 0;
  int height = 0;
  int tileWidth = 0;
  int tileHeight = 0;
  PixelFormat pixelFormat = PixelFormat::Rgb16;
  int frameCount = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::vector<std::int32_t> delays;  // one per frame
};

enum class ReadStop {
  None,         // more groups may follow
  End,          // every byte of the file belonged to a complete group
  Truncated,    // the file ends inside a group (a recording cut short)
  Corrupt,      // bytes that no writer of this format produces
  Unsupported,  // a pixel format this reader does not know
  ReadFailed,   // the file could not be opened or read
  OutOfMemory,
  TooLarge,  // its frames are larger than ReadOptions::maxFrameBitmapBytes allows
};

// What a reader is asked for; both settings bound the memory it takes.
struct ReadOptions {
  // False when only the groups are wanted (nextFrame then answers none):
  // each group is still checked in full, but its payload is checked as it
  // inflates and never held, so memory stays within a few small buffers
  // whatever the file declares.
  bool frames = true;
  // When frames are read, frames whose 32-bit bitmap would take more bytes
  // than this stop reading with TooLarge before anything is inflated.
  std::int64_t maxFrameBitmapBytes = MaxBitmapBytes;
};

// Reads a stream one group at a time; a group is checked completely (header
// against the file and the first group, payload inflated, every tile track
// walked) before any of its frames is offered, so a damaged group yields no
// frames and every group before it stays usable. Memory is sized by what the
// file delivers, never by what its headers claim: the current group's
// compressed bytes, the bytes they really inflate to (when frames are read
// from groups of several frames), a track position per tile (only for those
// groups, whose data holds at least a run byte per tile) and one frame of
// stored pixels, of which a group of one frame takes only the rows its
// payload really reaches.
class CaptureStreamReader {
 public:
  // Always answers a reader; one whose file could not be opened stops at once
  // with ReadFailed.
  static std::unique_ptr<CaptureStreamReader> open(const std::string& path, const ReadOptions& options = {});
  explicit CaptureStreamReader(std::unique_ptr<ByteSource> source, const ReadOptions& options = {});
  ~CaptureStreamReader();
  CaptureStreamReader(const CaptureStreamReader&) = delete;
  CaptureStreamReader& operator=(const CaptureStreamReader&) = delete;

  // Reads and checks the next group. False when there is none; stop() then
  // says why.
  bool nextGroup();
  // Moves past the next group, checking its header as nextGroup does but
  // neither reading nor inflating its payload: group() describes it and
  // nextFrame gives none of its frames. For groups whose frames are not
  // wanted; damage in the payload goes unseen.
  bool skipGroup();
  const GroupInfo& group() const { return current; }

  // The next frame of the current group (width x height stored pixels in
  // the group's pixel format, top row first, rows width x pixel bytes
  // apart), valid until the next call; none after the group's last frame and
  // none at all when the reader was asked for no frames.
  const unsigned char* nextFrameBytes();
  // The same for a 16-bit stream, as its pixels; none, without moving on,
  // for a stream of another format.
  const StoredPixel* nextFrame();

  ReadStop stop() const { return stopReason; }
  // Where and why reading stopped, for people; empty while it has not.
  const std::string& stopMessage() const { return message; }
  std::uint64_t fileSize() const;

 private:
  struct FreeBlock {
    void operator()(void* block) const;
  };

  bool fail(ReadStop reason, const std::string& why);
  std::string where() const;
  // What reading and skipping a group share: its header read at offset, and
  // moving past it.
  bool startGroup();
  void endGroup(std::uint64_t headerBytes);
  bool readHeader(std::uint64_t remaining);
  bool inflatePayload(const unsigned char* payload);
  bool holdMoreData(std::uint64_t produced);
  bool holdFrameRows(int rows);
  bool walkTracks();
  void copyTile(const TileRect& rect, std::uint32_t position);

  std::unique_ptr<ByteSource> source;
  ReadOptions options;
  std::uint64_t offset = 0;
  int groupsRead = 0;
  GroupInfo current;
  GroupInfo first;  // later groups must match its frame and tile sizes
  TileGrid grid;
  // Buffers are allocated without throwing; running out of memory stops
  // reading with OutOfMemory.
  std::unique_ptr<unsigned char, FreeBlock> data;  // the current group, inflated, when frames are read
  std::uint64_t dataCapacity = 0;
  // Per tile, the next unread byte of its track (groups of several frames).
  // A run byte is counted down in place as its frames are given, so that a
  // position is all a tile needs.
  std::unique_ptr<std::uint32_t[]> trackPositions;
  std::unique_ptr<unsigned char, FreeBlock> frame;
  std::size_t frameRowBytes = 0;
  int frameRows = 0;  // rows the frame buffer holds
  int framesGiven = 0;
  ReadStop stopReason = ReadStop::None;
  std::string message;
};

// Writes stored pixels into bitmap (which must be width x height), each
// field widened to 8 bits. Does nothing without pixels.
void expandStoredFrame(const StoredPixel* pixels, int width, int height, PixelBitmap& bitmap);
// The same for a frame of any format, as nextFrameBytes gives it.
void expandStoredFrame(const unsigned char* pixels, PixelFormat format, int width, int height, PixelBitmap& bitmap);

}  // namespace vistrel
