// The capture stream encoder. Frames are stored in the stream's pixel format
// into records on the caller's thread; compression threads compare the tiles of
// ended groups, deflate them piece by piece and write each group to the
// sink, header first, in the order the groups ended. A group's pieces are
// cut from its frames alone and each is fed in one fixed order, so the
// bytes do not depend on how many threads there are or how they meet.
#include "capture_stream/capture_stream_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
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
// A group's tracks are deflated in pieces of whole tile rows holding about
// this many bytes at most (fewer rows when every frame changes), so that the
// threads share even one group.
constexpr std::int64_t PieceTargetBytes = std::int64_t{1} << 20;
// What starts every group's payload: a zlib header for a 32 KiB window and
// the highest compression level, without a dictionary. The pieces after it
// are raw deflate data.
constexpr unsigned char ZlibHeader[] = {0x78, 0xDA};
// Largest piece handed to the sink in one write.
constexpr std::size_t SinkWriteChunk = std::size_t{1} << 30;

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};

// A byte buffer that reports allocation failure instead of throwing, and
// treats growth past its limit (when it has one) as a failure too. Buffers
// that share a limit count their capacity in one counter.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(std::size_t limit, std::atomic<std::size_t>* shared) : limit(limit), shared(shared) {}
  ByteBuffer(ByteBuffer&&) = default;
  ByteBuffer& operator=(ByteBuffer&&) = default;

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
    if (limit != 0) {
      const std::size_t others = shared->load() - capacity;
      if (others >= limit || limit - others - used < extra) return false;
      wanted = std::min(wanted, limit - others);
    }
    void* grown = std::realloc(block.get(), wanted);
    if (grown == nullptr) return false;
    if (limit != 0) *shared += wanted - capacity;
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
  std::size_t limit = 0;
  std::atomic<std::size_t>* shared = nullptr;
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

// The caller's thread converts frames into the records of the group that
// fills; compression threads deflate the pieces of ended groups and write
// each group once all its pieces are done and every group before it is
// written. Everything shared is under `mutex`: the queue of ended groups,
// the spare records, and `sinkBusy`, which gives one thread at a time the
// sink. A piece belongs to the thread that took it until it is counted done.
class CaptureStreamWriter::Encoder {
 public:
  Encoder(std::unique_ptr<ByteSink> givenSink, const CaptureStreamParameters& parameters)
      : sink(std::move(givenSink)), parameters(parameters) {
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
    // The caller's own compressor, for when no thread can be had; it also
    // tells at once whether the compressor starts at all.
    if (!callerCompressor.open()) {
      sink.reset();
      damage = StreamDamage::CompressorFailed;
      return;
    }
    health = sink->health();
    const std::size_t budget = parameters.maxHeldFrameBytes != 0 ? parameters.maxHeldFrameBytes : DefaultHeldFrameBytes;
    recordLimit = std::max(static_cast<std::size_t>(2 * parameters.framesPerGroup), budget / frameBytes);
    const unsigned cores = std::thread::hardware_concurrency();
    maxWorkers = parameters.maxWorkers > 0
                     ? parameters.maxWorkers
                     : std::min<int>(MaxCompressionWorkers, cores == 0 ? 1 : static_cast<int>(cores));
    current = std::make_unique<Group>();
    if (parameters.maxWorkers == CompressOnCallersThread) return;
    std::lock_guard<std::mutex> lock(mutex);
    addWorkers(1);
  }

  ~Encoder() {
    if (sink) {
      finishStream();
      // While the threads live: a thread's exit may cancel the writes it
      // started.
      drainSink();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    workChanged.notify_all();
    for (std::thread& worker : workers) worker.join();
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
    const bool full = static_cast<int>(current->frames.size()) >= parameters.framesPerGroup;
    // Nearer to maxGroupMs now than after one more frame like this one: a
    // timer that fires a millisecond early does not double a group.
    const bool longEnough = parameters.maxGroupMs > 0 &&
                            2 * current->delayMs + delay > 2 * static_cast<std::int64_t>(parameters.maxGroupMs);
    if (full || longEnough) handOver(Urgency::Recording);
  }

  // Hands over what the current group holds and waits until every group has
  // reached the sink.
  void finishStream() {
    if (!sink) return;
    if (!current->frames.empty()) handOver(Urgency::Finishing);
    std::unique_lock<std::mutex> lock(mutex);
    allWritten.wait(lock, [this] { return queue.empty() && !sinkBusy; });
  }

  // Only once every group is written (after finishStream).
  void drainSink() {
    if (!sink) return;
    sink->drain();
    const SinkHealth drained = sink->health();
    const std::int64_t size = sink->storedSize();
    std::lock_guard<std::mutex> lock(mutex);
    health = drained;
    storedBytes = size;
  }

  void checkWrites() {
    if (!sink) return;
    std::unique_lock<std::mutex> lock(mutex);
    if (sinkBusy) return;
    sinkBusy = true;
    lock.unlock();
    sink->poll();
    const SinkHealth polled = sink->health();
    lock.lock();
    health = polled;
    sinkBusy = false;
    writeReadyGroups(lock);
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
  std::int64_t droppedFramesCount() const { return framesDropped.load(); }
  bool droppingFrames() const { return framesSinceDrop.load() < parameters.framesPerGroup; }

 private:
  // The caller waits for nothing while recording; a stream that finishes
  // wants every thread at once.
  enum class Urgency { Recording, Finishing };

  struct CapturedFrame {
    std::unique_ptr<unsigned char[]> pixels;  // width x height stored pixels, top row first
    std::int32_t delay = 0;
  };
  using FrameRecord = std::unique_ptr<CapturedFrame>;

  // A run of whole tile rows of a group, deflated on its own and ended with
  // a full flush, so that the group's pieces joined in order are one raw
  // deflate stream.
  struct Piece {
    std::int64_t firstTile = 0;
    std::int64_t endTile = 0;
    ByteBuffer compressed;
    std::uint32_t rawBytes = 0;  // fed to the compressor
    bool broken = false;         // lost bytes it was fed
  };

  struct Group {
    std::vector<FrameRecord> frames;
    std::int64_t delayMs = 0;
    std::vector<Piece> pieces;
    std::size_t nextPiece = 0;                       // the first not yet taken by a thread
    std::size_t piecesLeft = 0;                      // not yet done
    std::atomic<std::size_t> compressedCapacity{0};  // of every piece, against maxCompressedBytes
  };

  // A raw deflate stream with the format's settings, reused piece after
  // piece.
  class Compressor {
   public:
    Compressor() { std::memset(&stream, 0, sizeof stream); }
    ~Compressor() {
      if (ready) deflateEnd(&stream);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool open() {
      if (!ready) {
        ready = deflateInit2(&stream, DeflateLevel, Z_DEFLATED, -DeflateWindowBits, DeflateMemoryLevel,
                             Z_DEFAULT_STRATEGY) == Z_OK;
      }
      return ready;
    }
    bool reset() { return ready && deflateReset(&stream) == Z_OK; }
    z_stream stream;

   private:
    bool ready = false;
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

  // Only under mutex: starts threads up to count in all.
  void addWorkers(int count) {
    if (parameters.maxWorkers == CompressOnCallersThread) return;
    while (static_cast<int>(workers.size()) < count && !workersFailed) {
      try {
        workers.emplace_back([this] { runWorker(); });
      } catch (const std::system_error&) {
        // With no thread at all the caller compresses each group itself.
        workersFailed = true;
      }
    }
  }

  // A record for the next frame: a spare one, else a new one while the
  // limit allows; none when the frame has to be dropped.
  FrameRecord takeRecord() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!spareRecords.empty()) {
        FrameRecord record = std::move(spareRecords.back());
        spareRecords.pop_back();
        return record;
      }
      if (recordsMade >= recordLimit) return nullptr;
      ++recordsMade;
    }
    auto record = std::unique_ptr<CapturedFrame>(new (std::nothrow) CapturedFrame);
    if (record) record->pixels.reset(new (std::nothrow) unsigned char[frameBytes]);
    if (!record || !record->pixels) {
      noteDamage(StreamDamage::OutOfMemory);
      std::lock_guard<std::mutex> lock(mutex);
      --recordsMade;
      return nullptr;
    }
    return record;
  }

  // Converts the frame into a record of the current group; false when the
  // frame was dropped, its delay kept for the next one.
  bool storeFrame(const PixelBitmap& frame, std::int32_t delay) {
    FrameRecord record;
    if (current->frames.capacity() > current->frames.size() || reserveFrames()) record = takeRecord();
    if (!record) {
      droppedDelay += delay;
      ++framesDropped;
      framesSinceDrop = 0;
      return false;
    }
    const std::int64_t total = droppedDelay + delay;
    record->delay = static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
    droppedDelay = 0;
    convertFrame(frame, record->pixels.get());
    current->delayMs += record->delay;
    current->frames.push_back(std::move(record));
    if (framesSinceDrop < parameters.framesPerGroup) ++framesSinceDrop;
    return true;
  }

  bool reserveFrames() {
    try {
      current->frames.reserve(static_cast<std::size_t>(parameters.framesPerGroup));
      return true;
    } catch (const std::bad_alloc&) {
      noteDamage(StreamDamage::OutOfMemory);
      return false;
    }
  }

  // Stores the frame's pixels in the stream's format, top row first.
  void convertFrame(const PixelBitmap& frame, unsigned char* pixels) const {
    for (int y = 0; y < parameters.height; ++y) {
      storePixels(parameters.pixelFormat, rowAddress(frame, y), parameters.width,
                  pixels + static_cast<std::size_t>(y) * rowBytes);
    }
  }

  // Cuts the group into pieces of whole tile rows of about PieceTargetBytes
  // of track data at most; the cut depends on the group alone.
  bool planPieces(Group& group) const {
    const std::int64_t tileRowBytes =
        static_cast<std::int64_t>(rowBytes) * parameters.tileHeight * static_cast<std::int64_t>(group.frames.size());
    const std::int64_t rowsPerPiece = std::max<std::int64_t>(1, PieceTargetBytes / tileRowBytes);
    try {
      for (std::int64_t row = 0; row < grid.rows; row += rowsPerPiece) {
        Piece piece;
        piece.firstTile = row * grid.columns;
        piece.endTile = std::min<std::int64_t>(grid.rows, row + rowsPerPiece) * grid.columns;
        piece.compressed = ByteBuffer(parameters.maxCompressedBytes, &group.compressedCapacity);
        group.pieces.push_back(std::move(piece));
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    group.piecesLeft = group.pieces.size();
    return true;
  }

  // The current group goes to the queue of groups to compress; the caller
  // starts a new one at once.
  void handOver(Urgency urgency) {
    std::unique_ptr<Group> group = std::move(current);
    current = std::make_unique<Group>();
    if (!planPieces(*group)) {
      noteDamage(StreamDamage::OutOfMemory);
      giveBackRecords(*group);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    // A group that ends while another still waits for its compression is
    // the sign that one thread is not enough.
    bool behind = false;
    for (const auto& queued : queue) behind = behind || queued->piecesLeft > 0;
    try {
      queue.push_back(std::move(group));
    } catch (const std::bad_alloc&) {
      lock.unlock();
      noteDamage(StreamDamage::OutOfMemory);
      giveBackRecords(*group);
      return;
    }
    // A stream that finishes wants its last groups written at once.
    if (behind || (urgency == Urgency::Finishing && untakenPieces() > 1)) addWorkers(maxWorkers);
    if (workers.empty()) {
      // No thread: the caller compresses the group itself.
      Group& own = *queue.back();
      while (own.nextPiece < own.pieces.size()) {
        Piece& piece = own.pieces[own.nextPiece++];
        lock.unlock();
        compressPiece(own, piece, callerCompressor);
        lock.lock();
        --own.piecesLeft;
      }
      writeReadyGroups(lock);
      return;
    }
    lock.unlock();
    workChanged.notify_all();
  }

  void giveBackRecords(Group& group) {
    std::lock_guard<std::mutex> lock(mutex);
    for (FrameRecord& record : group.frames) spareRecords.push_back(std::move(record));
    group.frames.clear();
  }

  // Under mutex.
  std::size_t untakenPieces() const {
    std::size_t count = 0;
    for (const auto& queued : queue) count += queued->pieces.size() - queued->nextPiece;
    return count;
  }

  // The first piece of the queue that no thread has taken.
  bool takePiece(Group*& group, Piece*& piece) {
    for (auto& queued : queue) {
      if (queued->nextPiece < queued->pieces.size()) {
        group = queued.get();
        piece = &queued->pieces[queued->nextPiece++];
        return true;
      }
    }
    return false;
  }

  void runWorker() {
    Compressor compressor;
    const bool usable = compressor.open();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      Group* group = nullptr;
      Piece* piece = nullptr;
      workChanged.wait(lock, [&] { return stopping || takePiece(group, piece); });
      if (piece == nullptr) return;
      lock.unlock();
      if (usable) {
        compressPiece(*group, *piece, compressor);
      } else {
        piece->broken = true;
        noteDamage(StreamDamage::CompressorFailed);
      }
      lock.lock();
      --group->piecesLeft;
      writeReadyGroups(lock);
    }
  }

  // Under mutex: writes the groups at the head of the queue that are fully
  // compressed, unless another thread has the sink (which then writes them
  // itself).
  void writeReadyGroups(std::unique_lock<std::mutex>& lock) {
    while (!sinkBusy && !queue.empty() && queue.front()->piecesLeft == 0) {
      std::unique_ptr<Group> group = std::move(queue.front());
      queue.pop_front();
      sinkBusy = true;
      lock.unlock();
      emitGroup(*group);
      const SinkHealth written = sink->health();
      lock.lock();
      health = written;
      sinkBusy = false;
      for (FrameRecord& record : group->frames) spareRecords.push_back(std::move(record));
    }
    if (queue.empty() && !sinkBusy) allWritten.notify_all();
  }

  const unsigned char* tileRow(const CapturedFrame& frame, const TileRect& rect, int row) const {
    return frame.pixels.get() + static_cast<std::size_t>(rect.y + row) * rowBytes +
           static_cast<std::size_t>(rect.x) * static_cast<std::size_t>(rect.pixelBytes);
  }

  bool sameTile(const CapturedFrame& frame, const CapturedFrame& before, const TileRect& rect) const {
    for (int row = 0; row < rect.height; ++row) {
      if (std::memcmp(tileRow(frame, rect, row), tileRow(before, rect, row), rect.rowBytes()) != 0) return false;
    }
    return true;
  }

  // One tile's track for each tile of the piece: its data in the first
  // frame, then a run byte for each stretch of unchanged frames, each
  // followed by the data of the frame that changed.
  void compressPiece(Group& group, Piece& piece, Compressor& compressor) {
    PieceFeeder feeder{piece, compressor};
    if (!compressor.reset()) {
      piece.broken = true;
      noteDamage(StreamDamage::CompressorFailed);
      return;
    }
    const std::vector<FrameRecord>& frames = group.frames;
    for (std::int64_t tile = piece.firstTile; tile < piece.endTile && !piece.broken; ++tile) {
      const TileRect rect = TileRect::of(grid, tile);
      const auto feedTile = [&](const CapturedFrame& frame) {
        for (int row = 0; row < rect.height; ++row) feeder.feed(tileRow(frame, rect, row), rect.rowBytes(), false);
      };
      feedTile(*frames[0]);
      unsigned char run = 0;
      for (std::size_t p = 1; p < frames.size(); ++p) {
        if (sameTile(*frames[p], *frames[p - 1], rect)) {
          ++run;
          continue;
        }
        feeder.feed(&run, 1, false);
        feedTile(*frames[p]);
        run = 0;
      }
      if (run > 0) feeder.feed(&run, 1, false);
    }
    feeder.feed(nullptr, 0, true);
    if (piece.broken) noteDamage(feeder.why);
  }

  // A feed that cannot be completed breaks the piece: the bytes already
  // compressed no longer match what was fed, so the rest of it is skipped
  // and the group is left out.
  struct PieceFeeder {
    Piece& piece;
    Compressor& compressor;
    StreamDamage why = StreamDamage::None;

    void feed(const void* bytes, std::size_t length, bool flushing) {
      if (piece.broken) return;
      z_stream& stream = compressor.stream;
      piece.rawBytes += static_cast<std::uint32_t>(length);
      stream.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
      stream.avail_in = static_cast<uInt>(length);
      for (;;) {
        const std::size_t room = length + DeflateOutputSlack;
        if (!piece.compressed.reserveExtra(room)) {
          breakPiece(StreamDamage::OutOfMemory);
          return;
        }
        stream.next_out = piece.compressed.end();
        stream.avail_out = static_cast<uInt>(room);
        const int result = deflate(&stream, flushing ? Z_FULL_FLUSH : Z_NO_FLUSH);
        const std::size_t produced = room - stream.avail_out;
        piece.compressed.grow(produced);
        if (result != Z_OK) {
          // Z_BUF_ERROR only says that a repeated flush had nothing to add.
          if (result != Z_BUF_ERROR) breakPiece(StreamDamage::CompressorFailed);
          return;
        }
        if (stream.avail_in == 0 && !(flushing && produced > 0)) return;
      }
    }
    void breakPiece(StreamDamage reason) {
      piece.broken = true;
      why = reason;
    }
  };

  // A broken group never reaches the sink: a header that did not match its
  // payload would stop a reader there and cost every later group.
  void emitGroup(const Group& group) {
    std::uint64_t compressedSize = sizeof ZlibHeader;
    std::uint64_t rawBytes = 0;
    for (const Piece& piece : group.pieces) {
      if (piece.broken) return;
      compressedSize += piece.compressed.size();
      rawBytes += piece.rawBytes;
    }
    const auto count = static_cast<int>(group.frames.size());
    header.clear();
    header.appendWord(GroupMagic);
    header.appendWord(static_cast<std::uint32_t>(parameters.pixelFormat));
    header.appendWord(static_cast<std::uint32_t>(parameters.width));
    header.appendWord(static_cast<std::uint32_t>(parameters.height));
    header.appendWord(static_cast<std::uint32_t>(parameters.tileWidth));
    header.appendWord(static_cast<std::uint32_t>(parameters.tileHeight));
    header.appendWord(static_cast<std::uint32_t>(count));
    header.appendWord(static_cast<std::uint32_t>(compressedSize));
    header.appendWord(static_cast<std::uint32_t>(rawBytes));
    for (const FrameRecord& frame : group.frames) header.appendWord(static_cast<std::uint32_t>(frame->delay));
    writeToSink(header.data(), header.size());
    writeToSink(ZlibHeader, sizeof ZlibHeader);
    for (const Piece& piece : group.pieces) writeToSink(piece.compressed.data(), piece.compressed.size());
    sink->flush();
    noteGroupEnd(header.size() + compressedSize, count, group.delayMs);
  }

  void noteGroupEnd(std::uint64_t bytes, int count, std::int64_t delayMs) {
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
  std::size_t recordLimit = 0;
  int maxWorkers = 1;

  // The caller's.
  std::unique_ptr<Group> current;  // filling
  std::int64_t droppedDelay = 0;   // of frames dropped since the last one kept
  Compressor callerCompressor;

  // The thread's that has the sink.
  GroupHeader header;

  // Shared, under mutex.
  mutable std::mutex mutex;
  std::condition_variable workChanged;       // to the threads: a piece, or stop
  std::condition_variable allWritten;        // to the caller: the queue is empty
  std::deque<std::unique_ptr<Group>> queue;  // ended groups, in file order
  std::vector<FrameRecord> spareRecords;
  std::size_t recordsMade = 0;
  bool sinkBusy = false;
  bool stopping = false;
  bool workersFailed = false;
  StreamDamage damage = StreamDamage::None;
  SinkHealth health;                // the sink's, as of the last group written, poll or drain
  std::int64_t storedBytes = -1;    // the sink's size, as of the last drain
  std::vector<GroupEnd> groupEnds;  // one per group written, in file order
  bool groupEndsLost = false;       // memory ran out for one

  // Read from any thread.
  std::atomic<std::uint64_t> bytesAccepted{0};
  std::atomic<std::int64_t> framesDropped{0};
  std::atomic<int> framesSinceDrop{MaxFramesPerGroup};

  std::vector<std::thread> workers;  // last: they run on everything above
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
std::int64_t CaptureStreamWriter::droppedFrames() const { return encoder->droppedFramesCount(); }
bool CaptureStreamWriter::droppingFrames() const { return encoder->droppingFrames(); }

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
