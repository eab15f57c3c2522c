// What the capture stream's compression costs on the benchmark scenes at
// 1920 x 1080: zlib at every level against libdeflate (which writes the same
// standard streams) at every level, each deflating whole groups of 20
// frames, in time and bytes; and what the stream's own layout costs in bytes
// against one deflate call per group: groups deflated in pieces, and groups
// ended after a second at 10 frames a second (10 frames) and at 1 (1 frame).
//
//   deflate_levels [FRAMES]   (default 40: two groups of 20 per scene)
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/capture_stream/scenes.h"
#include "capture_stream/capture_stream_writer.h"

namespace vistrel {
namespace {

// For each named scene, encodeScene runs the real writer into memory, and groupData walks the
// finished bytes and inflates each group back to raw track data. Both compressors then work on
// that same raw data, so their rows compare the encoder's real input and not plain pixels. The
// zlib result at the stream's own level becomes the baseline for the closing layout line, which
// also needs two further encodings with shorter groups.
constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

// Appends to a vector the caller owns, so the bytes outlive the writer that owns the sink. The
// vector must stay alive for as long as the writer does.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::vector<unsigned char>& bytes) : bytes(bytes) {}
  std::int32_t write(const void* data, std::int32_t length) override {
    if (length < 1) return 0;
    const auto* source = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), source, source + length);
    return length;
  }
  void drain() override {}
  SinkHealth health() const override { return SinkHealth{true, {}, 0}; }

 private:
  std::vector<unsigned char>& bytes;
};

// Reads four bytes, lowest first: 16, 39, 0, 0 gives 16 + 39 * 256 = 10000. The top byte is
// widened before its shift because 128 or more shifted by 24 does not fit a signed int. The caller
// makes sure that at + 3 is inside the vector.
std::uint32_t word(const std::vector<unsigned char>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::vector<unsigned char> encodeScene(bench::Scene scene, int frames, int framesPerGroup) {
  bench::SceneFrames source(scene, FrameWidth, FrameHeight, frames);
  std::vector<unsigned char> bytes;
  CaptureStreamParameters parameters{FrameWidth, FrameHeight, framesPerGroup};
  parameters.maxGroupMs = 0;
  auto writer = CaptureStreamWriter::create(std::make_unique<MemorySink>(bytes), parameters);
  // Frames are taken in order because the typing scene draws each one over the last.
  for (int i = 0; i < frames; ++i) writer->addFrame(&source.frame(i), 33);
  // Compression runs on the writer's threads; finish() waits for them, so bytes must not be read
  // earlier.
  writer->finish();
  return bytes;
}

// Each group's uncompressed track data, from the file's own payloads.
std::vector<std::vector<unsigned char>> groupData(const std::vector<unsigned char>& file) {
  std::vector<std::vector<unsigned char>> groups;
  std::size_t at = 0;
  while (at + GroupHeaderFixedBytes <= file.size()) {
    const std::size_t frames = word(file, at + 24);
    const std::size_t compressed = word(file, at + 28);
    std::vector<unsigned char> data(word(file, at + 32));
    // A table of 4 bytes per frame lies between the fixed header and the payload: with 20 frames
    // the payload starts 80 bytes after the fixed part.
    at += GroupHeaderFixedBytes + 4 * frames;
    z_stream stream{};
    inflateInit2(&stream, DeflateWindowBits);
    stream.next_in = const_cast<unsigned char*>(file.data() + at);
    stream.avail_in = static_cast<uInt>(compressed);
    stream.next_out = data.data();
    stream.avail_out = static_cast<uInt>(data.size());
    // One call is enough, as the input holds the whole payload and the output has exactly the
    // recorded raw size.
    inflate(&stream, Z_SYNC_FLUSH);
    inflateEnd(&stream);
    groups.push_back(std::move(data));
    at += compressed;
  }
  return groups;
}

double seconds(std::chrono::steady_clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

std::size_t zlibBytes(const std::vector<unsigned char>& data, int level, std::vector<unsigned char>& out) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, DeflateWindowBits, DeflateMemoryLevel, Z_DEFAULT_STRATEGY);
  // deflateBound reckons with a finished stream; the spare 64 bytes leave room for the marker a
  // flush adds.
  out.resize(deflateBound(&stream, data.size()) + 64);
  stream.next_in = const_cast<unsigned char*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // A full flush pushes out everything pending without a final block or checksum trailer, so the
  // size taken next covers the whole input.
  deflate(&stream, Z_FULL_FLUSH);
  const std::size_t size = out.size() - stream.avail_out;
  deflateEnd(&stream);
  return size;
}

std::size_t libdeflateBytes(const std::vector<unsigned char>& data, int level, std::vector<unsigned char>& out) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  out.resize(libdeflate_zlib_compress_bound(compressor, data.size()));
  // The bound above guarantees that the result fits; with too small a buffer libdeflate would
  // return 0.
  const std::size_t size = libdeflate_zlib_compress(compressor, data.data(), data.size(), out.data(), out.size());
  libdeflate_free_compressor(compressor);
  return size;
}

}  // namespace
}  // namespace vistrel

int main(int argc, char** argv) {
  using namespace vistrel;
  const int frames = argc > 1 ? std::atoi(argv[1]) : 40;
  const char* names[] = {"static", "typing", "scrolling", "noise", "photo"};
  std::printf("%-10s %-11s %5s %12s %10s %9s\n", "scene", "compressor", "level", "bytes", "seconds", "MB/s");
  for (const char* name : names) {
    bench::Scene scene = bench::Scene::Static;
    bench::sceneNamed(name, &scene);
    const std::vector<unsigned char> file = encodeScene(scene, frames, DefaultFramesPerGroup);
    const auto groups = groupData(file);
    std::size_t raw = 0;
    for (const auto& group : groups) raw += group.size();
    // Shared by the runs, so its capacity is reused once it has grown.
    std::vector<unsigned char> out;
    const auto measure = [&](const char* compressor, int level, auto compress) {
      std::size_t bytes = 0;
      const auto start = std::chrono::steady_clock::now();
      for (const auto& group : groups) bytes += compress(group, level, out);
      const double taken = seconds(std::chrono::steady_clock::now() - start);
      // Throughput counts uncompressed bytes: 300 MB of raw data in 2 seconds shows as 150.0,
      // however small the result.
      std::printf("%-10s %-11s %5d %12zu %10.3f %9.1f\n", name, compressor, level, bytes, taken, raw / 1e6 / taken);
      std::fflush(stdout);
      return bytes;
    };
    std::size_t oneCall = 0;
    for (int level = 1; level <= 9; ++level) {
      const std::size_t bytes = measure("zlib", level, zlibBytes);
      if (level == DeflateLevel) oneCall = bytes;
    }
    for (int level = 1; level <= 12; ++level) measure("libdeflate", level, libdeflateBytes);
    // The stream's own layout, headers included, against one deflate call
    // per group of 20 frames.
    const std::vector<unsigned char> tenFrameGroups = encodeScene(scene, frames, 10);
    const std::vector<unsigned char> oneFrameGroups = encodeScene(scene, frames, 1);
    // The first percentage is against oneCall, the other two against the default file: 1,000,000
    // payload bytes and a file of 1,020,000 print +2.00%, and groups of 10 taking 1,071,000 then
    // print +5.00%. Converting to double first keeps a smaller size from wrapping around in the
    // subtraction.
    std::printf(
        "%-10s layout: one call per group of 20 %zu (payloads), in pieces %zu (file, +%.2f%%), "
        "groups of 10 %zu (+%.2f%%), groups of 1 %zu (+%.2f%%)\n",
        name, oneCall, file.size(), 100.0 * (double(file.size()) - oneCall) / oneCall, tenFrameGroups.size(),
        100.0 * (double(tenFrameGroups.size()) - file.size()) / file.size(), oneFrameGroups.size(),
        100.0 * (double(oneFrameGroups.size()) - file.size()) / file.size());
  }
  return 0;
}
