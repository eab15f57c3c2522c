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
};

// Whether the format can hold a stream of these parameters; a writer made
// with others writes nothing and reports InvalidParameters.
bool validParameters(const CaptureStreamParameters& parameters);

// Frames are converted as they arrive, on the caller's thread, into the
// records of the current group. A full group goes to the writer's own worker
// thread, which encodes it and writes it to the sink while the next group
// fills, so that a capture tick pays only for converting its frame. A caller
// that outruns the worker waits: after the j-th frame of a group until the
// worker is j / framesPerGroup through the group before, and when the group
// is full until that one is written. Frames of another size than the
// stream's are dropped. Frame records are allocated once and reused from
// group to group: at most 2 x framesPerGroup frames of width x height stored
// pixels (2 or 3 bytes each) plus one group's compressed data are held.
//
// Each group goes to the system (sink flush) as soon as it is written, so a
// file cut short by the end of the process still holds every group written
// before.
//
// Creation always answers a writer. One whose file or compressor failed
// accepts frames and writes nothing; isIntact() says so. A group that cannot
// be compressed whole (memory ran out) is left out of the file, so that the
// groups after it still read; isIntact() turns false. Calls may come from
// any thread but never two at once; the sink is called from the worker and,
// while the worker is idle, from the caller's thread.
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

  // With a frame: stores it with its delay (kept unchanged in the file); a
  // full group is handed to the worker. With none: writes every frame still
  // held and waits until the worker has written it; later frames start a new
  // group.
  void addFrame(const PixelBitmap* frame, std::int32_t delay);

  // Writes every frame still held and waits until the sink has stored it, so
  // that isIntact() is final. Answers isIntact().
  bool finish();

  // True while every frame given has reached the sink and the sink has lost
  // nothing; false from the first failure on. A failure in a group being
  // encoded shows once the worker has met it; one in a write in flight once
  // the worker or checkWrites() has seen it complete; after finish() the
  // answer is final.
  bool isIntact() const;
  // Looks, without waiting, at the sink's writes in flight (unless the
  // worker is using the sink, which then looks itself when its group is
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

 private:
  std::unique_ptr<Encoder> encoder;
};

}  // namespace vistrel
