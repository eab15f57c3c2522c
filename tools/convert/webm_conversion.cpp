// The WebM sink. Frames reach the encoder one step late: a frame's duration
// is known only when a different one arrives (or the input ends), and a frame
// equal to the one before it is no frame of its own. Presentation times are
// in milliseconds, the unit of the delays, so they stay exact however long
// the recording is. Key frames are placed by time, not by frame count: the
// first frame that starts ten seconds or more after the last key frame is
// one, so a player seeking anywhere decodes at most ten seconds of changes.
#include "tools/convert/webm_conversion.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include <mkvmuxer/mkvmuxer.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "raster/memory_bitmap.h"
#include "system/utf8_file_stream.h"
#include "tools/convert/webm_planes.h"

namespace vistrel::convert {
namespace {

constexpr long long KeyFrameIntervalMs = 10000;
// A picture on show longer than this is coded again at this pace, as frames
// that change nothing (a few dozen bytes each): players that schedule each
// frame by the gaps between frames show sparse frames early and end early,
// and a steady pace keeps them on time (a pace that changes within a still
// does not). A still longer than MaxRepeats intervals takes a slower pace of
// its own, so that no still costs more than that many repeats.
constexpr long long RepeatIntervalMs = 100;
constexpr long long MaxRepeats = 1000;
constexpr long long NanosecondsPerMs = 1000000;
// libvpx's speed for its good-quality deadline (0 slowest to 5 fastest): at
// 4 a 1920 x 1080 frame of text costs about 0.15 s of CPU.
constexpr int EncoderSpeed = 4;
// Repeats change nothing and refer to the last frame only, so the fastest
// speed codes them as well as any.
constexpr int RepeatSpeed = 9;
constexpr vpx_enc_frame_flags_t RepeatFlags =
    VP8_EFLAG_NO_REF_GF | VP8_EFLAG_NO_REF_ARF | VP8_EFLAG_NO_UPD_GF | VP8_EFLAG_NO_UPD_ARF | VP8_EFLAG_NO_UPD_ENTROPY;
// At most this many encoder threads, so that a conversion leaves the
// machine usable.
constexpr unsigned MaxEncoderThreads = 8;
// Most bytes of frames the encoder may hold to look ahead: each frame in
// its lag costs about twice its 4:2:0 size, and at 3840 x 2160 the default
// lag of 25 frames held 330 MB for no gain in bytes on screen content (the
// encoder's own buffers for one frame at that size are another 600 MB). Small
// frames keep the default lag.
constexpr unsigned long long MaxLookaheadBytes = 96ull << 20;

// libwebm's output: a C stream opened from a UTF-8 path, with 64-bit seeks
// for files past 2 GB. Remembers its first failure and writes nothing after
// it, with the system's reason.
class MkvFileWriter final : public mkvmuxer::IMkvWriter {
 public:
  explicit MkvFileWriter(std::FILE* openFile) : file(openFile) {}
  ~MkvFileWriter() override {
    if (file != nullptr) std::fclose(file);
  }
  MkvFileWriter(const MkvFileWriter&) = delete;
  MkvFileWriter& operator=(const MkvFileWriter&) = delete;

  mkvmuxer::int32 Write(const void* buffer, mkvmuxer::uint32 length) override {
    if (failed) return -1;
    if (length > 0 && std::fwrite(buffer, 1, length, file) != length) {
      fail();
      return -1;
    }
    position += length;
    return 0;
  }
  mkvmuxer::int64 Position() const override { return position; }
  mkvmuxer::int32 Position(mkvmuxer::int64 newPosition) override {
    if (failed) return -1;
#if defined(_WIN32)
    const int status = _fseeki64(file, newPosition, SEEK_SET);
#else
    const int status = fseeko(file, static_cast<off_t>(newPosition), SEEK_SET);
#endif
    if (status != 0) {
      fail();
      return -1;
    }
    position = newPosition;
    return 0;
  }
  bool Seekable() const override { return true; }
  void ElementStartNotify(mkvmuxer::uint64, mkvmuxer::int64) override {}

  // Closes the stream; true when every byte reached the file.
  bool close() {
    if (file == nullptr) return !failed;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!closed) fail();
    file = nullptr;
    return closed && !failed;
  }
  std::uint32_t failureCode() const { return code; }
  std::uint64_t bytes() const { return static_cast<std::uint64_t>(position); }

 private:
  void fail() {
    if (!failed) code = static_cast<std::uint32_t>(errno);
    failed = true;
  }

  std::FILE* file;
  mkvmuxer::int64 position = 0;
  bool failed = false;
  std::uint32_t code = 0;
};

// The RGB channels, which are all the video keeps, are the same.
bool samePicture(const PixelBitmap& a, const PixelBitmap& b) {
  for (int y = 0; y < a.getHeight(); ++y) {
    const Pixel* rowA = rowAddress(a, y);
    const Pixel* rowB = rowAddress(b, y);
    for (int x = 0; x < a.getWidth(); ++x) {
      if (((rowA[x] ^ rowB[x]) & 0xFFFFFF) != 0) return false;
    }
  }
  return true;
}

void copyPicture(const PixelBitmap& from, PixelBitmap& to) {
  const std::size_t rowBytes = static_cast<std::size_t>(from.getWidth()) * sizeof(Pixel);
  for (int y = 0; y < from.getHeight(); ++y) std::memcpy(rowAddress(to, y), rowAddress(from, y), rowBytes);
}

int log2Floor(unsigned value) {
  int log = 0;
  while (value > 1) {
    value >>= 1;
    ++log;
  }
  return log;
}

class WebmFrameSink final : public FrameSink {
 public:
  WebmFrameSink(const std::string& path, const std::string& outputName, int width, int height,
                const WebmOptions& options)
      : outputPath(path),
        name(outputName),
        frameWidth(width),
        frameHeight(height),
        lossless(options.lossless),
        pending(width, height, 4) {}

  ~WebmFrameSink() override {
    if (image != nullptr) vpx_img_free(image);
    if (encoderOpen) vpx_codec_destroy(&encoder);
  }
  WebmFrameSink(const WebmFrameSink&) = delete;
  WebmFrameSink& operator=(const WebmFrameSink&) = delete;

  // Everything that can fail before the first frame: memory, the file, the
  // encoder, the muxer. Answers what failed, or an empty string.
  std::string open(const WebmOptions& options) {
    image = vpx_img_alloc(nullptr, VPX_IMG_FMT_I444, static_cast<unsigned>(frameWidth),
                          static_cast<unsigned>(frameHeight), 32);
    if (image == nullptr || !hasPixels(&pending)) return "not enough memory for the frames";
    image->cs = lossless ? VPX_CS_SRGB : VPX_CS_BT_601;
    image->range = VPX_CR_STUDIO_RANGE;

    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp9_cx(), &config, 0) != VPX_CODEC_OK) {
      return "the VP9 encoder has no default settings";
    }
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MaxEncoderThreads);
    config.g_w = static_cast<unsigned>(frameWidth);
    config.g_h = static_cast<unsigned>(frameHeight);
    config.g_timebase.num = 1;
    config.g_timebase.den = 1000;
    config.g_threads = threads;
    // Profile 1: 4:4:4 colour.
    config.g_profile = 1;
    config.g_pass = VPX_RC_ONE_PASS;
    const unsigned long long lookaheadFrameBytes =
        3ull * static_cast<unsigned long long>(frameWidth) * static_cast<unsigned long long>(frameHeight);
    config.g_lag_in_frames = static_cast<unsigned>(
        std::min<unsigned long long>(config.g_lag_in_frames, MaxLookaheadBytes / lookaheadFrameBytes));
    config.rc_end_usage = VPX_Q;
    config.rc_min_quantizer = 0;
    config.rc_max_quantizer = 63;
    // Key frames come by time (below), never by frame count: VP9 still
    // places one every kf_max_dist frames when its own placement is off.
    config.kf_mode = VPX_KF_DISABLED;
    config.kf_min_dist = 0;
    config.kf_max_dist = 1u << 30;
    if (vpx_codec_enc_init(&encoder, vpx_codec_vp9_cx(), &config, 0) != VPX_CODEC_OK) {
      return std::string("the VP9 encoder could not start: ") + vpx_codec_error(&encoder);
    }
    encoderOpen = true;
    const bool controlled =
        vpx_codec_control(&encoder, VP8E_SET_CPUUSED, EncoderSpeed) == VPX_CODEC_OK &&
        vpx_codec_control(&encoder, VP8E_SET_CQ_LEVEL, static_cast<unsigned>(options.quality)) == VPX_CODEC_OK &&
        vpx_codec_control(&encoder, VP9E_SET_LOSSLESS, lossless ? 1u : 0u) == VPX_CODEC_OK &&
        vpx_codec_control(&encoder, VP9E_SET_TUNE_CONTENT, static_cast<int>(VP9E_CONTENT_SCREEN)) == VPX_CODEC_OK &&
        vpx_codec_control(&encoder, VP9E_SET_ROW_MT, 1u) == VPX_CODEC_OK &&
        vpx_codec_control(&encoder, VP9E_SET_TILE_COLUMNS, log2Floor(threads)) == VPX_CODEC_OK &&
        vpx_codec_control(&encoder, VP9E_SET_COLOR_SPACE, static_cast<int>(image->cs)) == VPX_CODEC_OK &&
        vpx_codec_control(&encoder, VP9E_SET_COLOR_RANGE, static_cast<int>(image->range)) == VPX_CODEC_OK;
    if (!controlled) return std::string("the VP9 encoder refused its settings: ") + vpx_codec_error(&encoder);

    std::FILE* file = openFileUtf8(outputPath.c_str(), "wb");
    if (file == nullptr) return "the file could not be created (" + systemErrorText(errno) + ")";
    writer = std::make_unique<MkvFileWriter>(file);
    if (!segment.Init(writer.get())) return "the WebM muxer could not start";
    segment.set_mode(mkvmuxer::Segment::kFile);
    segment.OutputCues(true);
    segment.GetSegmentInfo()->set_timecode_scale(static_cast<std::uint64_t>(NanosecondsPerMs));
    segment.GetSegmentInfo()->set_writing_app("vistrel-convert");
    track = segment.AddVideoTrack(frameWidth, frameHeight, 0);
    if (track == 0) return "the WebM muxer refused the video track";
    auto* video = static_cast<mkvmuxer::VideoTrack*>(segment.GetTrackByNumber(track));
    video->set_codec_id(mkvmuxer::Tracks::kVp9CodecId);
    segment.CuesTrack(track);
    return {};
  }

  void addFrame(const PixelBitmap& frame, long long elapsedMs) override {
    if (!problem.empty()) return;
    if (havePending) {
      clockMs += elapsedMs;
      if (samePicture(frame, pending)) return;
      // A frame replaced in no time is never seen; it is left out.
      if (clockMs > pendingStartMs) encodePending(clockMs);
    }
    copyPicture(frame, pending);
    pendingStartMs = clockMs;
    havePending = true;
  }

  std::string finish(long long, long long lastFrameMs) override {
    if (havePending && problem.empty()) {
      // The frame on show keeps all its time: its own, and that of the
      // equal frames merged into it.
      const long long endMs = pendingStartMs + std::max(clockMs - pendingStartMs + lastFrameMs, 1LL);
      finalPts = lastRepeatStart(endMs);
      encodePending(endMs);
    }
    // Empties the encoder's look-ahead.
    if (problem.empty()) encode(nullptr, 0, 0, 0);
    if (problem.empty() && !segment.Finalize()) problem = writeFailure(name, writer->failureCode());
    const bool written = writer->close();
    if (problem.empty() && !written) problem = writeFailure(name, writer->failureCode());
    return problem;
  }

  std::string discard() override {
    if (writer) writer->close();
    return notWritten(name);
  }

  std::uint64_t bytesSoFar() const override { return writer ? writer->bytes() : 0; }

 private:
  // The repeat after the one at startMs of the pending picture, on show
  // until endMs, or -1 when none follows. The last one lasts one to two
  // intervals, so that none comes just before the next change, making a
  // frame too short for a display to show.
  long long nextRepeat(long long startMs, long long endMs) const {
    const long long interval = std::max(RepeatIntervalMs, (endMs - pendingStartMs) / MaxRepeats + 1);
    const long long next = startMs + interval;
    return endMs - next >= interval ? next : -1;
  }

  // The start of the last repeat of the pending picture when it stays on
  // show until endMs (its own start when it is not repeated).
  long long lastRepeatStart(long long endMs) const {
    long long last = pendingStartMs;
    for (long long next = nextRepeat(last, endMs); next >= 0; next = nextRepeat(last, endMs)) last = next;
    return last;
  }

  // Codes the pending picture, on show until endMs, and its repeats.
  void encodePending(long long endMs) {
    vpx_enc_frame_flags_t flags = 0;
    if (lastKeyMs < 0 || pendingStartMs - lastKeyMs >= KeyFrameIntervalMs) {
      flags |= VPX_EFLAG_FORCE_KF;
      lastKeyMs = pendingStartMs;
    }
    if (lossless) {
      fillGbrPlanes(pending, *image);
    } else {
      fillStudioYuv444(pending, *image);
    }
    // The encoder takes a frame's duration as an unsigned long.
    constexpr long long longest = sizeof(unsigned long) >= sizeof(long long) ? LLONG_MAX : ULONG_MAX;
    for (long long start = pendingStartMs; start >= 0 && problem.empty();) {
      const long long next = nextRepeat(start, endMs);
      const long long durationMs = (next >= 0 ? next : endMs) - start;
      const bool repeat = start != pendingStartMs;
      if (repeat != repeating) {
        repeating = repeat;
        vpx_codec_control(&encoder, VP8E_SET_CPUUSED, repeat ? RepeatSpeed : EncoderSpeed);
      }
      encode(image, start, static_cast<unsigned long>(std::min(durationMs, longest)), repeat ? RepeatFlags : flags,
             repeat ? VPX_DL_REALTIME : VPX_DL_GOOD_QUALITY);
      start = next;
    }
  }

  // Hands image to the encoder (null drains it) and muxes every frame it
  // gives back.
  void encode(const vpx_image_t* picture, long long pts, unsigned long durationMs, vpx_enc_frame_flags_t flags,
              unsigned long deadline = VPX_DL_GOOD_QUALITY) {
    for (;;) {
      if (vpx_codec_encode(&encoder, picture, pts, durationMs, flags, deadline) != VPX_CODEC_OK) {
        problem = std::string("the VP9 encoder failed: ") + vpx_codec_error(&encoder);
        return;
      }
      bool gotPacket = false;
      vpx_codec_iter_t iterator = nullptr;
      while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&encoder, &iterator)) {
        if (packet->kind != VPX_CODEC_CX_FRAME_PKT) continue;
        gotPacket = true;
        if (!mux(*packet)) {
          problem = writeFailure(name, writer->failureCode());
          return;
        }
      }
      // Draining goes on until the encoder has nothing left.
      if (picture != nullptr || !gotPacket) return;
    }
  }

  bool mux(const vpx_codec_cx_pkt_t& packet) {
    const auto* data = static_cast<const std::uint8_t*>(packet.data.frame.buf);
    const auto timestamp = static_cast<std::uint64_t>(packet.data.frame.pts) * NanosecondsPerMs;
    const bool key = (packet.data.frame.flags & VPX_FRAME_IS_KEY) != 0;
    if (packet.data.frame.pts != finalPts) {
      return segment.AddFrame(data, packet.data.frame.sz, track, timestamp, key);
    }
    // The last frame carries its duration, which gives the file its length.
    mkvmuxer::Frame frame;
    if (!frame.Init(data, packet.data.frame.sz)) return false;
    frame.set_track_number(track);
    frame.set_timestamp(timestamp);
    frame.set_is_key(key);
    frame.set_duration(static_cast<std::uint64_t>(packet.data.frame.duration) * NanosecondsPerMs);
    return segment.AddGenericFrame(&frame);
  }

  std::string outputPath;
  std::string name;
  int frameWidth;
  int frameHeight;
  bool lossless;
  MemoryBitmap pending;  // the frame on show, not yet encoded
  bool havePending = false;
  long long pendingStartMs = 0;
  long long clockMs = 0;  // when the newest frame came on show
  long long lastKeyMs = -1;
  long long finalPts = -1;
  bool repeating = false;
  vpx_image_t* image = nullptr;
  vpx_codec_ctx_t encoder{};
  bool encoderOpen = false;
  std::unique_ptr<MkvFileWriter> writer;
  mkvmuxer::Segment segment;
  std::uint64_t track = 0;
  std::string problem;
};

}  // namespace

std::unique_ptr<FrameSink> createWebmSink(const std::string& path, const std::string& name, int width, int height,
                                          const WebmOptions& options, std::string& problem) {
  if (width > MaxWebmDimension || height > MaxWebmDimension ||
      static_cast<long long>(width) * height > MaxWebmPictureSize) {
    problem = std::to_string(width) + " x " + std::to_string(height) + " frames are too large for VP9 (at most " +
              std::to_string(MaxWebmDimension) + " pixels wide or high and " + std::to_string(MaxWebmPictureSize) +
              " pixels in all)";
    return nullptr;
  }
  auto sink = std::make_unique<WebmFrameSink>(path, name, width, height, options);
  problem = sink->open(options);
  if (!problem.empty()) {
    sink->discard();
    return nullptr;
  }
  return sink;
}

}  // namespace vistrel::convert
