// The capture stream encoder. Frames are stored in the stream's pixel format
// records that live as long as the writer; two groups of records alternate,
// one filling on the caller's thread while a worker thread compares the
// other's tiles, deflates them and writes the group to the sink, header
// first. Each group is one deflate stream fed in one fixed order, so the
// bytes do not depend on how the two threads meet.
#include "capture_stream/capture_stream_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "capture_stream/async_file_writer.h"
#include "capture_stream/pixel_format.h"

namespace vistrel {

namespace {

// Deflate gets this much output room beyond the input it is offered.
constexpr std::size_t DeflateOutputSlack = 32768;
// Largest piece handed to the sink in one write.
constexpr std::size_t SinkWriteChunk = std::size_t{1} << 30;

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};

// A byte buffer that reports allocation failure instead of throwing, and
// treats growth past its limit (when it has one) as a failure too.
class ByteBuffer {
 public:
  explicit ByteBuffer(std::size_t limit = 0) : limit(limit) {}

  unsigned char* data() const { return block.get(); }
  std::size_t size() const { return used; }
  void clear() { used = 0; }
  // Gives the memory back.
  void release() {
    block.reset();
    used = capacity = 0;
  }

  // Makes room for extra bytes after the used ones; false when memory ran out.
  bool reserveExtra(std::size_t extra) {
    if (capacity - used >= extra) return true;
    std::size_t wanted = capacity < 4096 ? 4096 : capacity;
    while (wanted - used < extra) wanted *= 2;
    if (limit != 0 && wanted > limit) {
      if (limit - used < extra) return false;
      wanted = limit;
    }
    void* grown = std::realloc(block.get(), wanted);
    if (grown == nullptr) return false;
    block.release();
    block.reset(static_cast<unsigned char*>(grown));
    capacity = wanted;
    return true;
  }
  unsigned char* end() const { return block.get() + used; }
  void grow(std::size_t count) { used += count; }

 private:
  std::unique_ptr<unsigned char, FreeBlock> block;
  std::size_t used = 0;
  std::size_t capacity = 0;
  std::size_t limit;
};

// A group header of up to MaxFramesPerGroup delays, assembled without
// allocating so that a group that was compressed can always be written.
class GroupHeader {
 public:
  void clear() { used = 0; }
  void appendWord(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes[used++] = static_cast<unsigned char>(value >> shift);
  }
  const unsigned char* data() const { return bytes; }
  std::size_t size() const { return used; }

 private:
  unsigned char bytes[GroupHeaderFixedBytes + 4 * MaxFramesPerGroup];
  std::size_t used = 0;
};

struct CapturedFrame {
  std::unique_ptr<unsigned char[]> pixels;  // width x height stored pixels, top row first
  std::int32_t delay = 0;
};

}  // namespace

bool validParameters(const CaptureStreamParameters& parameters) {
  if (parameters.width < 1 || parameters.height < 1 || parameters.tileWidth < 1 || parameters.tileHeight < 1) {
    return false;
  }
  if (parameters.framesPerGroup < 1 || parameters.framesPerGroup > MaxFramesPerGroup) return false;
  PixelFormat format;
  if (!pixelFormatOf(static_cast<std::uint32_t>(parameters.pixelFormat), format)) return false;
  const TileGrid grid = TileGrid::of(parameters.width, parameters.height, parameters.tileWidth, parameters.tileHeight);
  // Each frame of a group costs at most its pixels and one run byte per tile.
  const std::int64_t frameBytes =
      static_cast<std::int64_t>(parameters.width) * parameters.height * storedPixelBytes(parameters.pixelFormat) +
      grid.tileCount();
  return frameBytes <= MaxGroupDataBytes / parameters.framesPerGroup;
}

// The caller's thread converts frames into the current group's records; a
// worker thread encodes and emits the previous group meanwhile. The two
// meet only under `mutex`: `busy` says that the worker owns the group in
// `job`, together with the compressor, `compressed` and the sink, until it
// clears `busy` again. Neither ever touches a record the other owns.
class CaptureStreamWriter::Encoder {
 public:
  Encoder(std::unique_ptr<ByteSink> givenSink, const CaptureStreamParameters& parameters)
      : sink(std::move(givenSink)), parameters(parameters), compressed(parameters.maxCompressedBytes) {
    std::memset(&stream, 0, sizeof stream);
    if (!validParameters(parameters)) {
      sink.reset();
      damage = StreamDamage::InvalidParameters;
      return;
    }
    grid = TileGrid::of(parameters.width, parameters.height, parameters.tileWidth, parameters.tileHeight,
                        parameters.pixelFormat);
    tileCount = grid.tileCount();
    rowBytes = static_cast<std::size_t>(parameters.width) * static_cast<std::size_t>(grid.pixelBytes);
    frameBytes = rowBytes * static_cast<std::size_t>(parameters.height);
    if (!sink || !sink->health().open) {
      sink.reset();
      damage = StreamDamage::FileNotOpened;
      return;
    }
    if (deflateInit2(&stream, DeflateLevel, Z_DEFLATED, DeflateWindowBits, DeflateMemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
      sink.reset();
      damage = StreamDamage::CompressorFailed;
      return;
    }
    compressorOpen = compressorReady = true;
    health = sink->health();
    for (auto& group : groups) group.reserve(static_cast<std::size_t>(parameters.framesPerGroup));
    try {
      worker = std::thread([this] { runWorker(); });
    } catch (const std::system_error&) {
      // Without a thread of its own the writer encodes each group on the
      // caller's thread when the group is handed over.
    }
  }

  ~Encoder() {
    if (sink) {
      finishStream();
      // While the worker lives: a thread's exit may cancel the writes it
      // started.
      drainSink();
    }
    if (worker.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
      }
      workChanged.notify_all();
      worker.join();
    }
    if (compressorOpen) deflateEnd(&stream);
  }

  void addFrame(const PixelBitmap* frame, std::int32_t delay) {
    if (!sink) return;
    if (frame == nullptr) {
      finishStream();
      return;
    }
    if (frame->getWidth() != parameters.width || frame->getHeight() != parameters.height) return;
    if (!hasPixels(frame)) return;
    if (!storeFrame(*frame, delay)) return;
    if (framesInGroup >= parameters.framesPerGroup) {
      handOver();
    } else {
      keepPace(framesInGroup * tileCount / parameters.framesPerGroup);
    }
  }

  // Hands over what the current group holds and waits until every group has
  // reached the sink; the records are freed.
  void finishStream() {
    if (!sink) return;
    if (framesInGroup > 0) handOver();
    waitUntilIdle();
    for (auto& group : groups) group.clear();
  }

  // Only while the worker is idle (after finishStream).
  void drainSink() {
    if (!sink) return;
    sink->drain();
    const SinkHealth drained = sink->health();
    const std::int64_t size = sink->storedSize();
    std::lock_guard<std::mutex> lock(mutex);
    health = drained;
    storedBytes = size;
  }

  // The worker alone may touch the sink while it is busy, and only this
  // thread makes it busy, so an idle worker stays idle meanwhile.
  void checkWrites() {
    if (!sink) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (busy) return;
    }
    sink->poll();
    const SinkHealth polled = sink->health();
    std::lock_guard<std::mutex> lock(mutex);
    health = polled;
  }

  // The groups that end before the first byte lost and within the file.
  StreamExtent extent() const {
    std::lock_guard<std::mutex> lock(mutex);
    StreamExtent answer;
    answer.storedBytes = storedBytes;
    if (groupEndsLost) {
      answer.groups = -1;
      return answer;
    }
    std::uint64_t limit = health.intactBytes;
    if (storedBytes >= 0) limit = std::min(limit, static_cast<std::uint64_t>(storedBytes));
    const auto last = std::upper_bound(groupEnds.begin(), groupEnds.end(), limit,
                                       [](std::uint64_t value, const GroupEnd& end) { return value < end.offset; });
    if (last == groupEnds.begin()) return answer;
    const GroupEnd& end = *(last - 1);
    answer.groups = static_cast<int>(last - groupEnds.begin());
    answer.frames = end.frames;
    answer.delayMs = end.delayMs;
    answer.groupBytes = end.offset;
    return answer;
  }

  StreamDamage currentDamage() const {
    std::lock_guard<std::mutex> lock(mutex);
    if (damage != StreamDamage::None) return damage;
    if (sink && !health.intact()) return StreamDamage::WriteFailed;
    return StreamDamage::None;
  }

  SinkHealth sinkHealth() const {
    std::lock_guard<std::mutex> lock(mutex);
    return sink ? health : SinkHealth{};
  }

  std::uint64_t outputBytes() const { return bytesAccepted.load(); }

 private:
  struct Job {
    int group = 0;
    int frames = 0;
  };

  // Where a written group ends in the file, and the frames and delays of the
  // stream up to there.
  struct GroupEnd {
    std::uint64_t offset = 0;
    std::int64_t frames = 0;
    std::int64_t delayMs = 0;
  };

  void noteDamage(StreamDamage what) {
    std::lock_guard<std::mutex> lock(mutex);
    if (damage == StreamDamage::None) damage = what;
  }

  // Converts the frame into the next record of the current group; false (and
  // the frame dropped) when memory for the record ran out.
  bool storeFrame(const PixelBitmap& frame, std::int32_t delay) {
    std::vector<CapturedFrame>& group = groups[currentGroup];
    if (group.size() <= static_cast<std::size_t>(framesInGroup)) group.emplace_back();
    CapturedFrame& record = group[static_cast<std::size_t>(framesInGroup)];
    if (!record.pixels) {
      record.pixels.reset(new (std::nothrow) unsigned char[frameBytes]);
      if (!record.pixels) {
        group.pop_back();
        noteDamage(StreamDamage::OutOfMemory);
        return false;
      }
    }
    record.delay = delay;
    for (int y = 0; y < parameters.height; ++y) {
      storePixels(parameters.pixelFormat, rowAddress(frame, y), parameters.width,
                  record.pixels.get() + static_cast<std::size_t>(y) * rowBytes);
    }
    ++framesInGroup;
    return true;
  }

  // The current group goes to the worker once the previous one is out; the
  // records of that one then take the next frames.
  void handOver() {
    const Job next{currentGroup, framesInGroup};
    {
      std::unique_lock<std::mutex> lock(mutex);
      workDone.wait(lock, [this] { return !busy; });
      job = next;
      tilesDone = 0;
      busy = worker.joinable();
    }
    if (worker.joinable()) {
      workChanged.notify_all();
    } else {
      encodeGroup(next);
    }
    currentGroup = 1 - currentGroup;
    framesInGroup = 0;
  }

  // A caller that outruns the worker waits a share of the previous group at
  // a time rather than all of it when the current group fills: after the
  // current group's j-th frame, tiles up to j x T / framesPerGroup are done.
  void keepPace(std::int64_t tiles) {
    std::unique_lock<std::mutex> lock(mutex);
    workDone.wait(lock, [this, tiles] { return !busy || tilesDone >= tiles; });
  }

  void waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex);
    workDone.wait(lock, [this] { return !busy; });
  }

  void runWorker() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      workChanged.wait(lock, [this] { return busy || stopping; });
      if (!busy) return;
      const Job taken = job;
      lock.unlock();
      encodeGroup(taken);
      const SinkHealth written = sink->health();
      lock.lock();
      health = written;
      busy = false;
      workDone.notify_all();
    }
  }

  void encodeGroup(const Job& group) {
    const CapturedFrame* frames = groups[group.group].data();
    for (std::int64_t tile = 0; tile < tileCount; ++tile) {
      encodeTile(frames, group.frames, tile);
      std::lock_guard<std::mutex> lock(mutex);
      tilesDone = tile + 1;
      workDone.notify_all();
    }
    emitGroup(frames, group.frames);
  }

  const unsigned char* tileRow(const CapturedFrame& frame, const TileRect& rect, int row) const {
    return frame.pixels.get() + static_cast<std::size_t>(rect.y + row) * rowBytes +
           static_cast<std::size_t>(rect.x) * static_cast<std::size_t>(rect.pixelBytes);
  }

  void feedTile(const CapturedFrame& frame, const TileRect& rect) {
    for (int row = 0; row < rect.height; ++row) feed(tileRow(frame, rect, row), rect.rowBytes(), false);
  }

  bool sameTile(const CapturedFrame& frame, const CapturedFrame& before, const TileRect& rect) const {
    for (int row = 0; row < rect.height; ++row) {
      if (std::memcmp(tileRow(frame, rect, row), tileRow(before, rect, row), rect.rowBytes()) != 0) return false;
    }
    return true;
  }

  // One tile's track: its data in the first frame, then a run byte for each
  // stretch of unchanged frames, each followed by the data of the frame that
  // changed.
  void encodeTile(const CapturedFrame* frames, int count, std::int64_t tile) {
    const TileRect rect = TileRect::of(grid, tile);
    feedTile(frames[0], rect);
    unsigned char run = 0;
    for (int p = 1; p < count; ++p) {
      if (sameTile(frames[p], frames[p - 1], rect)) {
        ++run;
        continue;
      }
      feed(&run, 1, false);
      feedTile(frames[p], rect);
      run = 0;
    }
    if (run > 0) feed(&run, 1, false);
  }

  // A feed that cannot be completed breaks the group: the bytes already
  // compressed no longer match what was fed, so the rest of the group is
  // skipped and emitGroup drops it.
  void feed(const void* bytes, std::size_t length, bool flushing) {
    if (!compressorReady || groupBroken) return;
    groupBytes += static_cast<std::uint32_t>(length);
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    stream.avail_in = static_cast<uInt>(length);
    for (;;) {
      const std::size_t room = length + DeflateOutputSlack;
      if (!compressed.reserveExtra(room)) {
        breakGroup(StreamDamage::OutOfMemory);
        return;
      }
      stream.next_out = compressed.end();
      stream.avail_out = static_cast<uInt>(room);
      const int result = deflate(&stream, flushing ? Z_FULL_FLUSH : Z_NO_FLUSH);
      const std::size_t produced = room - stream.avail_out;
      compressed.grow(produced);
      if (result != Z_OK) {
        // Z_BUF_ERROR only says that a repeated flush had nothing to add.
        if (result != Z_BUF_ERROR) breakGroup(StreamDamage::CompressorFailed);
        return;
      }
      if (stream.avail_in == 0 && !(flushing && produced > 0)) return;
    }
  }

  void breakGroup(StreamDamage why) {
    groupBroken = true;
    noteDamage(why);
  }

  // A broken group never reaches the sink: a header that did not match its
  // payload would stop a reader there and cost every later group. The reset
  // compressor starts the next group on a fresh stream either way.
  void emitGroup(const CapturedFrame* frames, int count) {
    feed(nullptr, 0, true);
    if (compressorReady && deflateReset(&stream) != Z_OK) {
      compressorReady = false;
      breakGroup(StreamDamage::CompressorFailed);
    }
    if (compressorReady && !groupBroken) {
      header.clear();
      header.appendWord(GroupMagic);
      header.appendWord(static_cast<std::uint32_t>(parameters.pixelFormat));
      header.appendWord(static_cast<std::uint32_t>(parameters.width));
      header.appendWord(static_cast<std::uint32_t>(parameters.height));
      header.appendWord(static_cast<std::uint32_t>(parameters.tileWidth));
      header.appendWord(static_cast<std::uint32_t>(parameters.tileHeight));
      header.appendWord(static_cast<std::uint32_t>(count));
      header.appendWord(static_cast<std::uint32_t>(compressed.size()));
      header.appendWord(groupBytes);
      for (int f = 0; f < count; ++f) header.appendWord(static_cast<std::uint32_t>(frames[f].delay));
      writeToSink(header.data(), header.size());
      writeToSink(compressed.data(), compressed.size());
      sink->flush();
      std::int64_t delayMs = 0;
      for (int f = 0; f < count; ++f) delayMs += frames[f].delay;
      noteGroupEnd(header.size() + compressed.size(), count, delayMs);
      compressed.clear();
    } else {
      // What the broken group held may be what the next one needs.
      compressed.release();
    }
    groupBroken = false;
    groupBytes = 0;
  }

  void noteGroupEnd(std::size_t bytes, int count, std::int64_t delayMs) {
    GroupEnd end;
    std::lock_guard<std::mutex> lock(mutex);
    if (!groupEnds.empty()) end = groupEnds.back();
    end.offset += bytes;
    end.frames += count;
    end.delayMs += delayMs;
    if (groupEndsLost) return;
    try {
      groupEnds.push_back(end);
    } catch (const std::bad_alloc&) {
      groupEndsLost = true;
    }
  }

  void writeToSink(const unsigned char* bytes, std::size_t length) {
    while (length > 0) {
      const std::size_t piece = length < SinkWriteChunk ? length : SinkWriteChunk;
      const std::int32_t accepted = sink->write(bytes, static_cast<std::int32_t>(piece));
      if (accepted > 0) bytesAccepted += static_cast<std::uint64_t>(accepted);
      bytes += piece;
      length -= piece;
    }
  }

  // Fixed at creation.
  std::unique_ptr<ByteSink> sink;  // none when the stream cannot be written
  CaptureStreamParameters parameters;
  TileGrid grid;
  std::int64_t tileCount = 0;
  std::size_t rowBytes = 0;  // of a frame's stored pixels
  std::size_t frameBytes = 0;

  // The caller's: which group fills, and how far.
  std::vector<CapturedFrame> groups[2];
  int currentGroup = 0;
  int framesInGroup = 0;

  // The worker's while busy, the caller's while not.
  ByteBuffer compressed;  // the group's payload so far
  std::uint32_t groupBytes = 0;
  bool groupBroken = false;  // the group lost bytes it was fed
  GroupHeader header;
  z_stream stream;
  bool compressorOpen = false;   // initialised, so to be ended
  bool compressorReady = false;  // and still usable

  // Shared, under mutex.
  mutable std::mutex mutex;
  std::condition_variable workChanged;  // to the worker: a job, or stop
  std::condition_variable workDone;     // to the caller: tiles done, or idle
  Job job;
  bool busy = false;
  bool stopping = false;
  std::int64_t tilesDone = 0;  // of the job
  StreamDamage damage = StreamDamage::None;
  SinkHealth health;                // the sink's, as of the last group written, poll or drain
  std::int64_t storedBytes = -1;    // the sink's size, as of the last drain
  std::vector<GroupEnd> groupEnds;  // one per group written, in file order
  bool groupEndsLost = false;       // memory ran out for one

  // Read from any thread while the worker writes it.
  std::atomic<std::uint64_t> bytesAccepted{0};

  std::thread worker;  // last: it runs on everything above
};

std::unique_ptr<CaptureStreamWriter> CaptureStreamWriter::create(const std::string& path,
                                                                 const CaptureStreamParameters& parameters) {
  // Parameters the format cannot hold leave any existing file alone.
  std::unique_ptr<ByteSink> sink;
  if (validParameters(parameters)) sink = AsyncFileWriter::open(path);
  return create(std::move(sink), parameters);
}

std::unique_ptr<CaptureStreamWriter> CaptureStreamWriter::create(std::unique_ptr<ByteSink> sink,
                                                                 const CaptureStreamParameters& parameters) {
  return std::make_unique<CaptureStreamWriter>(std::make_unique<Encoder>(std::move(sink), parameters));
}

CaptureStreamWriter::CaptureStreamWriter(std::unique_ptr<Encoder> encoder) : encoder(std::move(encoder)) {}

CaptureStreamWriter::~CaptureStreamWriter() = default;

void CaptureStreamWriter::addFrame(const PixelBitmap* frame, std::int32_t delay) { encoder->addFrame(frame, delay); }

bool CaptureStreamWriter::finish() {
  encoder->finishStream();
  encoder->drainSink();
  return isIntact();
}

bool CaptureStreamWriter::isIntact() const { return damage() == StreamDamage::None; }
void CaptureStreamWriter::checkWrites() { encoder->checkWrites(); }
StreamExtent CaptureStreamWriter::extent() const { return encoder->extent(); }
StreamDamage CaptureStreamWriter::damage() const { return encoder->currentDamage(); }
SinkHealth CaptureStreamWriter::sinkHealth() const { return encoder->sinkHealth(); }
std::uint64_t CaptureStreamWriter::outputBytes() const { return encoder->outputBytes(); }

std::string CaptureStreamWriter::describeDamage() const {
  switch (damage()) {
    case StreamDamage::None:
      return "intact";
    case StreamDamage::InvalidParameters:
      return "the frame size, tile size, group length or pixel format is outside the format's limits";
    case StreamDamage::FileNotOpened:
      return "the file could not be opened";
    case StreamDamage::CompressorFailed:
      return "the compressor failed";
    case StreamDamage::OutOfMemory:
      return "memory ran out, so frames are missing";
    case StreamDamage::WriteFailed:
      return "writing failed: " + describeSinkHealth(sinkHealth());
  }
  return "damaged";
}

}  // namespace vistrel
