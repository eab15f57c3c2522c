// The capture stream encoder: equally sized 32-bit frames in, groups of
// compressed 16-bit or 24-bit tiles out (the format is described in
// stream_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "capture_stream/byte_sink.h"
#include "capture_stream/stream_format.h"
#include "raster/pixel_bitmap.h"

namespace vistrel {

// Why a stream is not intact.
enum class StreamDamage {
  None,
  InvalidParameters,  // a size, group length or pixel format outside the format's limits
  FileNotOpened,
  CompressorFailed,
  OutOfMemory,  // frames were dropped, or a group could not be compressed and was left out
  WriteFailed,  // the sink lost bytes (see sinkHealth)
};

// How much of a stream its file really holds, as the sink reports it once
// every write has completed.
struct StreamExtent {
  // The file's length on disk; -1 when the sink cannot tell.
  std::int64_t storedBytes = -1;
  // The groups from the start of the file whose every byte was stored: what
  // a reader gets. -1 when that could not be kept track of (memory ran out).
  int groups = 0;
  std::int64_t frames = 0;       // in those groups
  std::int64_t delayMs = 0;      // the sum of their frames' delays
  std::uint64_t groupBytes = 0;  // where the last of them ends
};

// A group ends once it holds this much recorded time (its frames' delays).
constexpr std::int32_t DefaultMaxGroupMs = 1000;

struct CaptureStreamParameters {
  int width = 0;
  int height = 0;
  int framesPerGroup = DefaultFramesPerGroup;  // 1..MaxFramesPerGroup
  int tileWidth = DefaultTileWidth;            // at least 1
  int tileHeight = DefaultTileHeight;          // at least 1
  PixelFormat pixelFormat = PixelFormat::Rgb16;
  // Most bytes of compressed data held for one group; a group that needs
  // more is left out as if memory had run out. 0: as much as can be had.
  std::size_t maxCompressedBytes = 0;
  // A group also ends once its frames' delays add up to about this many ms
  // (when the sum is nearer to it than one more frame of the last one's
  // delay would bring it), so that a recorder that dies loses about this
  // much at any frame rate. 0: groups end on their frame count alone.
  std::int32_t maxGroupMs = DefaultMaxGroupMs;
  // Most bytes of frames held between their capture and the file (the group
  // filling and those being compressed or written); never less than two
  // groups' worth. A frame that finds no room is dropped and its delay
  // added to the next frame kept. 0: DefaultHeldFrameBytes.
  std::size_t maxHeldFrameBytes = 0;
  // Threads compressing groups; 0: one per core, at most MaxCompressionWorkers;
  // CompressOnCallersThread: none, the caller compresses and writes each group
  // as it ends (as when no thread can be had). Any count gives the same file.
  int maxWorkers = 0;
};

constexpr int CompressOnCallersThread = -1;

// Frames the writer may hold, by default, before it drops frames.
constexpr std::size_t DefaultHeldFrameBytes = std::size_t{384} << 20;
// Most compression threads a writer starts.
constexpr int MaxCompressionWorkers = 8;

// Whether the format can hold a stream of these parameters; a writer made
// with others writes nothing and reports InvalidParameters.
bool validParameters(const CaptureStreamParameters& parameters);

// Frames are converted as they arrive, on the caller's thread, into the
// records of the current group. A group ends when it holds framesPerGroup
// frames or maxGroupMs of delays, and goes to the writer's compression
// threads: its tile tracks are cut into pieces of whole tile rows, each
// deflated on its own and joined into the group's one deflate stream, so
// that a group's compression spreads over every thread. The first thread
// starts with the writer; the others only once a group ends while an earlier
// one is still being compressed, or when the stream finishes. Groups reach
// the sink in order, and the pieces depend only on the frames, so the file
// does not depend on how many threads there are or how they meet. A capture
// tick pays only for converting its frame: the caller never waits for the
// compressor, and a frame that finds every record allowed in use
// (maxHeldFrameBytes) is dropped instead (droppingFrames()). Frame records
// are allocated when first needed and reused from group to group; a group's
// records return once the group is written.
//
// Each group goes to the system (sink flush) as soon as it is written, so a
// file cut short by the end of the process still holds every group written
// before.
//
// Creation always answers a writer. One whose file or compressor failed
// accepts frames and writes nothing; isIntact() says so. A group that cannot
// be compressed whole (memory ran out) is left out of the file, so that the
// groups after it still read; isIntact() turns false. Calls may come from
// any thread but never two at once; the sink is called by one thread at a
// time: a compression thread writing a group, or the caller's thread while
// none is.
class CaptureStreamWriter {
 public:
  class Encoder;

  // Writes to a new AsyncFileWriter for path (UTF-8; an existing file is
  // replaced).
  static std::unique_ptr<CaptureStreamWriter> create(const std::string& path,
                                                     const CaptureStreamParameters& parameters);
  // Writes to sink, which the writer owns from now on.
  static std::unique_ptr<CaptureStreamWriter> create(std::unique_ptr<ByteSink> sink,
                                                     const CaptureStreamParameters& parameters);

  explicit CaptureStreamWriter(std::unique_ptr<Encoder> encoder);
  // Writes every frame still held, then closes the sink.
  ~CaptureStreamWriter();
  CaptureStreamWriter(const CaptureStreamWriter&) = delete;
  CaptureStreamWriter& operator=(const CaptureStreamWriter&) = delete;

  // With a frame: stores it with its delay (kept unchanged in the file,
  // plus the delays of frames dropped just before it); a group that ends is
  // handed to the compression threads. With none: writes every frame still
  // held and waits until every group is written; later frames start a new
  // group.
  void addFrame(const PixelBitmap* frame, std::int32_t delay);

  // Writes every frame still held and waits until the sink has stored it, so
  // that isIntact() is final. Answers isIntact().
  bool finish();

  // True while every frame given has reached the sink and the sink has lost
  // nothing; false from the first failure on. A failure in a group being
  // encoded shows once its thread has met it; one in a write in flight once
  // a group written after it or checkWrites() has seen it complete; after finish() the
  // answer is final.
  bool isIntact() const;
  // Looks, without waiting, at the sink's writes in flight (unless the
  // sink is busy with a group, whose thread then looks itself when the group is
  // written), so that isIntact() turns false soon after a write fails.
  void checkWrites();
  // What the file holds; exact after finish().
  StreamExtent extent() const;
  StreamDamage damage() const;
  SinkHealth sinkHealth() const;
  // A sentence for people: "intact", or what went wrong.
  std::string describeDamage() const;
  // The stream's bytes so far: those the sink has taken, written or queued
  // for writing. Grows a whole group at a time; any thread may ask.
  std::uint64_t outputBytes() const;
  // Frames dropped so far because every record allowed was in use.
  std::int64_t droppedFrames() const;
  // Whether a frame was dropped among the last framesPerGroup offered: the
  // compressor or the disk is not keeping up.
  bool droppingFrames() const;

 private:
  std::unique_ptr<Encoder> encoder;
};

}  // namespace vistrel
