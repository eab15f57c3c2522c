// PipewireGrabber: a thread loop of PipeWire's own receives the stream;
// the formats offered are the four 8-bit orders Vistrel reads, in plain or
// file-descriptor memory (no GPU buffers), with the buffer header (for the
// frame's time) and the cursor as metadata. Every size a buffer or its
// metadata declares is checked against the memory that holds it.
#include "wayland/portal/pipewire_grabber.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace vistrel {

namespace {

// The message in start that names 5 seconds has to change along with this.
constexpr int StartTimeoutMs = 5000;
// The room for the cursor's metadata: for one of 64 x 64 pixels by
// default, and as much as a compositor asks for up to 1024 x 1024 (mutter
// reserves room for a large one), else the metadata is not agreed on at all.
constexpr int cursorMetaBytes(int side) {
  // Both headers plus four bytes a pixel: side 64 adds 16384 bytes to them, side 1024 adds
  // 4194304.
  return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
}

// Serves the picture and the cursor's bitmap alike. The variants with and without alpha share a
// layout, as only the place of the colour bytes matters here.
ShmLayout layoutOf(std::uint32_t videoFormat) {
  switch (videoFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
      return ShmLayout::BlueGreenRedPad;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      return ShmLayout::RedGreenBluePad;
    default:
      return ShmLayout::Unsupported;
  }
}

// Nanoseconds on the monotonic clock: 2 s and 5 ns give 2000000005. Frame stamps and grabFrame's
// latency use it, so setting the wall clock does not disturb them.
std::int64_t monotonicNs() {
  std::timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  static_cast<PipewireGrabber*>(data)->streamStateChanged(static_cast<int>(state), error);
}

void onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
  // A null format means the old one was withdrawn; the last layout and size then stay until a new
  // one comes.
  if (id == SPA_PARAM_Format && param != nullptr) static_cast<PipewireGrabber*>(data)->formatChanged(param);
}

void onProcess(void* data) { static_cast<PipewireGrabber*>(data)->bufferArrived(); }

void onGlobalRemoved(void* data, std::uint32_t id) { static_cast<PipewireGrabber*>(data)->objectRemoved(id); }

void onCoreError(void* data, std::uint32_t id, int, int, const char* message) {
  // Errors on other ids concern single objects, not the connection, and are passed over here.
  if (id == PW_ID_CORE) static_cast<PipewireGrabber*>(data)->connectionFailed(message);
}

}  // namespace

// PipeWire keeps pointers to these tables and links the hooks into its own lists, so they must
// stay in place as long as the listeners are attached.
struct PipewireGrabber::Hooks {
  pw_stream_events streamEvents{};
  pw_core_events coreEvents{};
  pw_registry_events registryEvents{};
  spa_hook streamListener{};
  spa_hook coreListener{};
  spa_hook registryListener{};
};

PipewireGrabber::PipewireGrabber(const ScreenRect& area, int logicalWidth, int logicalHeight, bool drawCursor)
    : area(area),
      logicalWidth(logicalWidth),
      logicalHeight(logicalHeight),
      wantCursor(drawCursor),
      latest(area.width, area.height),
      hooks(std::make_unique<Hooks>()),
      clean(area.width, area.height, 4) {
  // PipeWire compares the version before it calls an entry, so it has to be set; the entries left
  // null are skipped.
  hooks->streamEvents.version = PW_VERSION_STREAM_EVENTS;
  hooks->streamEvents.state_changed = onStateChanged;
  hooks->streamEvents.param_changed = onParamChanged;
  hooks->streamEvents.process = onProcess;
  hooks->coreEvents.version = PW_VERSION_CORE_EVENTS;
  hooks->coreEvents.error = onCoreError;
  hooks->registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
  hooks->registryEvents.global_remove = onGlobalRemoved;
}

// Also cleans up after a start that failed at any step, hence the null checks.
PipewireGrabber::~PipewireGrabber() {
  if (loop != nullptr) {
    // The loop's thread may be in a callback on this object; the lock keeps it out while the
    // stream, registry and core are taken down.
    pw_thread_loop_lock(loop);
    if (stream != nullptr) pw_stream_destroy(stream);
    if (registry != nullptr) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    if (core != nullptr) pw_core_disconnect(core);
    pw_thread_loop_unlock(loop);
    // Joins the thread, which needs the lock to finish, so the lock is given back first. After
    // this no callback runs.
    pw_thread_loop_stop(loop);
  }
  // The context was made on the loop, so it goes before the loop and after the thread has stopped.
  if (context != nullptr) pw_context_destroy(context);
  if (loop != nullptr) pw_thread_loop_destroy(loop);
}

// Sets up the connection and stream under the loop's lock, then waits without it for the first
// picture. Returns an empty string on success; after a failure the destructor clears up what was
// made.
std::string PipewireGrabber::start(int pipewireFd, unsigned node) {
  if (!latest.usable() || clean.getBits() == nullptr) return "there is not the memory for pictures of the area";
  pw_init(nullptr, nullptr);
  loop = pw_thread_loop_new("vistrel-cast", nullptr);
  if (loop == nullptr) return "PipeWire could not start its thread";
  context = pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0);
  if (context == nullptr) return "PipeWire could not start";
  if (pw_thread_loop_start(loop) < 0) return "PipeWire could not start its thread";

  // The thread runs from here on, so PipeWire's objects may be touched only under this lock, and
  // each early return has to release it.
  pw_thread_loop_lock(loop);
  // pw_context_connect_fd takes over the descriptor it is given and closes it, so it gets a
  // duplicate and the caller keeps its own.
  const int fd = dup(pipewireFd);
  core = fd >= 0 ? pw_context_connect_fd(context, fd, nullptr, 0) : nullptr;
  if (core == nullptr) {
    pw_thread_loop_unlock(loop);
    return "the screen cast's PipeWire connection could not be opened";
  }
  pw_core_add_listener(core, &hooks->coreListener, &hooks->coreEvents, this);
  // The cast's node leaving the registry is how its end shows: the
  // stream itself only pauses.
  this->node = node;
  registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
  // The registry only helps to notice the end of the cast; without one the stream is still set up.
  if (registry != nullptr) pw_registry_add_listener(registry, &hooks->registryListener, &hooks->registryEvents, this);
  stream = pw_stream_new(core, "Vistrel",
                         pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                           PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  if (stream == nullptr) {
    pw_thread_loop_unlock(loop);
    return "PipeWire could not make a stream for the screen cast";
  }
  pw_stream_add_listener(stream, &hooks->streamListener, &hooks->streamEvents, this);

  // The pod is built inside this array, so the array has to live until pw_stream_connect has been
  // called.
  std::uint8_t storage[1024];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, storage, sizeof storage);
  spa_rectangle defaultSize{1920, 1080};
  spa_rectangle smallest{1, 1};
  spa_rectangle largest{MaxShmSide, MaxShmSide};
  spa_fraction defaultRate{30, 1};
  spa_fraction slowest{0, 1};
  spa_fraction fastest{1000, 1};
  spa_pod_frame frame{};
  spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  // In an enum choice the first value is the default and the alternatives follow, so BGRx stands
  // twice and four formats count as 5. The ranges likewise give default, smallest, largest.
  spa_pod_builder_add(&builder, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
                      SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
                      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
                      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &smallest, &largest),
                      SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &slowest, &fastest), 0);
  const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame))};
  // MAP_BUFFERS has PipeWire map file-descriptor memory, so bufferArrived finds a pointer in data.
  // Without the RT_PROCESS flag, process runs on the loop's thread like the other callbacks, so
  // those share the picture fields without a lock.
  const int connected = pw_stream_connect(
      stream, PW_DIRECTION_INPUT, node,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
  pw_thread_loop_unlock(loop);
  if (connected < 0) return "PipeWire could not connect to the screen cast's stream";

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
  // Polled every 5 ms with the loop unlocked, so its thread can agree on the format and deliver. A
  // failure is looked at before the deadline, so its own reason is returned rather than the
  // timeout.
  while (buffers.load() == 0) {
    const std::string why = problem();
    if (!why.empty()) return why;
    if (std::chrono::steady_clock::now() >= deadline) return "the screen cast sent no picture within 5 seconds";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A failure may have come in together with the first picture.
  return problem();
}

void PipewireGrabber::fail(const std::string& why) {
  std::lock_guard<std::mutex> lock(failureLock);
  // The first reason is kept: one loss often sets off several callbacks, and the later ones would
  // hide the cause.
  if (failure.empty()) failure = why;
}

// Returns a copy made under the lock, as the loop's thread may be writing the text while another
// one asks.
std::string PipewireGrabber::problem() {
  std::lock_guard<std::mutex> lock(failureLock);
  return failure;
}

void PipewireGrabber::streamStateChanged(int state, const char* error) {
  if (state == PW_STREAM_STATE_ERROR) {
    fail(std::string("the screen cast's stream failed") + (error != nullptr ? std::string(" (") + error + ")" : ""));
  } else if (state == PW_STREAM_STATE_UNCONNECTED) {
    fail("the screen cast's stream ended (the monitor may be gone)");
  }
}

void PipewireGrabber::objectRemoved(std::uint32_t id) {
  // The registry reports every object that goes; only the cast's own node counts.
  if (id == node) fail("the screen cast's stream ended (the monitor or the desktop is gone)");
}

void PipewireGrabber::connectionFailed(const char* message) {
  fail(std::string("the PipeWire connection failed") + (message != nullptr ? std::string(" (") + message + ")" : ""));
}

// Takes over the agreed layout and size, then answers with the buffers and metadata wanted. It can
// run again in mid-stream, and bufferArrived reads later buffers with the new values.
void PipewireGrabber::formatChanged(const spa_pod* format) {
  std::uint32_t mediaType = 0;
  std::uint32_t mediaSubtype = 0;
  spa_video_info_raw info{};
  if (spa_format_parse(format, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
      mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(format, &info) < 0) {
    return;
  }
  layout = layoutOf(info.format);
  // Limited while still unsigned, so the cast to int cannot turn negative: 20000 becomes 16384.
  pictureWidth = static_cast<int>(std::min<std::uint32_t>(info.size.width, MaxShmSide));
  pictureHeight = static_cast<int>(std::min<std::uint32_t>(info.size.height, MaxShmSide));
  if (layout == ShmLayout::Unsupported) {
    fail("the screen cast's pictures come in a layout Vistrel does not read");
    return;
  }

  std::uint8_t storage[1024];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, storage, sizeof storage);
  const spa_pod* params[3];
  spa_pod_frame frame{};
  spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
  // The choice is a set of bits, one for each memory type accepted.
  spa_pod_builder_add(&builder, SPA_PARAM_BUFFERS_dataType,
                      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd)), 0);
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
  spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
  spa_pod_builder_add(&builder, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
                      SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header))), 0);
  params[1] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
  spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
  spa_pod_builder_add(
      &builder, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
      SPA_POD_CHOICE_RANGE_Int(cursorMetaBytes(64), static_cast<int>(sizeof(spa_meta_cursor)), cursorMetaBytes(1024)),
      0);
  params[2] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
  // The cursor's entry stands last, so a count of 2 leaves it out when no cursor is wanted.
  pw_stream_update_params(stream, params, wantCursor ? 3 : 2);
}

// Updates the cursor's state and the cursor-free picture clean from the newest buffer, then
// publishes a copy of clean with the cursor drawn on it.
void PipewireGrabber::bufferArrived() {
  pw_buffer* taken = nullptr;
  // Only the newest buffer is of use: older ones go back at once.
  while (pw_buffer* next = pw_stream_dequeue_buffer(stream)) {
    // With three buffers waiting, the first two go back here and the third is used. One not
    // returned would be lost to the producer.
    if (taken != nullptr) pw_stream_queue_buffer(stream, taken);
    taken = next;
  }
  if (taken == nullptr) return;
  spa_buffer* buffer = taken->buffer;
  // The arrival time stands in when the header is missing or carries no time.
  std::int64_t stamp = monotonicNs();
  if (auto* header =
          static_cast<spa_meta_header*>(spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
    if (header->pts > 0) stamp = header->pts;
  }

  bool changed = false;
  int pixelBuffers = 0;
  if (wantCursor) {
    const spa_meta* meta = spa_buffer_find_meta(buffer, SPA_META_Cursor);
    // The declared size has to cover the structure before it is read as one.
    if (meta != nullptr && meta->data != nullptr && meta->size >= sizeof(spa_meta_cursor)) {
      const auto* described = static_cast<const spa_meta_cursor*>(meta->data);
      // An invalid entry carries no news, so the last position and picture of the cursor stay.
      if (spa_meta_cursor_is_valid(described)) {
        cursorVisible = true;
        cursorX = described->position.x;
        cursorY = described->position.y;
        changed = true;
        const std::uint32_t at = described->bitmap_offset;
        // The order matters: at is known to be no more than the size before it is subtracted, so
        // the unsigned difference cannot wrap. An offset of 0 fails the first test; the cursor has
        // then moved but keeps its picture.
        if (at >= sizeof(spa_meta_cursor) && at <= meta->size && meta->size - at >= sizeof(spa_meta_bitmap)) {
          const auto* bitmap =
              reinterpret_cast<const spa_meta_bitmap*>(static_cast<const std::uint8_t*>(meta->data) + at);
          const std::size_t room = meta->size - at;
          if (bitmap->format != 0) {
            cursor.hotspotX = described->hotspot.x;
            cursor.hotspotY = described->hotspot.y;
            // A bitmap without pixels replaces the old shape with an empty one.
            if (bitmap->offset == 0) {
              cursor.pixels.clear();
            } else if (bitmap->offset >= sizeof(spa_meta_bitmap) && bitmap->offset < room) {
              // This offset counts from the bitmap's header, not from the metadata's start, and
              // room is measured from the same point, so the difference is what is left for
              // pixels.
              readCursorBitmap(reinterpret_cast<const std::uint8_t*>(bitmap) + bitmap->offset, room - bitmap->offset,
                               bitmap->size.width, bitmap->size.height, bitmap->stride, layoutOf(bitmap->format),
                               &cursor);
            }
          }
        }
      }
    }
  }

  const spa_data& data = buffer->datas[0];
  // A buffer may bring only cursor news, with an empty chunk; clean then keeps the last picture.
  if (buffer->n_datas > 0 && data.data != nullptr && data.chunk != nullptr && data.chunk->size > 0 &&
      (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0) {
    const ShmView whole =
        bufferView(static_cast<const std::uint8_t*>(data.data), data.maxsize, data.chunk->offset, data.chunk->stride,
                   static_cast<std::uint32_t>(pictureWidth), static_cast<std::uint32_t>(pictureHeight), layout);
    // The area is in logical coordinates and the buffer in the monitor's pixels, so the part to
    // read is worked out from both sizes.
    const ScreenRect part = physicalArea(area, logicalWidth, logicalHeight, whole.width, whole.height);
    if (whole.bytes != nullptr && !isEmpty(part)) {
      const ShmView view = subView(whole, part);
      // Equal sizes, as on an unscaled monitor, allow a plain copy; otherwise the part is
      // resampled to the area's size.
      if (view.width == clean.getWidth() && view.height == clean.getHeight()) {
        copyShmBox(view, ScreenRect{0, 0, view.width, view.height}, clean);
      } else {
        copyShmResampled(view, clean);
      }
      haveClean = true;
      changed = true;
      ++pixelBuffers;
    }
  }
  // The views point into the buffer's memory, so it goes back only after the copy, and before the
  // return below so that it goes back on that path too.
  pw_stream_queue_buffer(stream, taken);
  // Cursor news before the first picture is remembered but not published, as there is nothing to
  // draw it on.
  if (!changed || !haveClean) return;

  // The cursor is drawn on this copy, not on clean, so when only the cursor moves the next picture
  // shows no trace of its old place.
  MemoryBitmap& picture = latest.writable();
  for (int y = 0; y < clean.getHeight(); ++y) {
    std::memcpy(rowAddress(picture, y), rowAddress(clean, y), 4 * static_cast<std::size_t>(clean.getWidth()));
  }
  if (cursorVisible && pictureWidth > 0 && pictureHeight > 0) {
    // The position is in the monitor's pixels; the picture is the area in
    // logical ones.
    const ScreenRect part = physicalArea(area, logicalWidth, logicalHeight, pictureWidth, pictureHeight);
    // An empty part would also mean a division by zero below.
    if (!isEmpty(part)) {
      // Multiplied in 64 bits before dividing. With area.width 800, part.width 1600 and part.left
      // 200, a cursorX of 1000 gives 800 * 800 / 1600 = 400.
      const int x = static_cast<int>(static_cast<long long>(cursorX - part.left) * area.width / part.width);
      const int y = static_cast<int>(static_cast<long long>(cursorY - part.top) * area.height / part.height);
      drawCursor(cursor, x, y, picture);
    }
  }
  latest.publish(stamp);
  // Counted once published: start() waits for this.
  buffers += pixelBuffers;
}

// False once the cast has failed or when copyNewest has no picture to give. A picture handed out
// again still counts as a grab.
bool PipewireGrabber::grabFrame(PixelBitmap& frame) {
  if (!problem().empty()) return false;
  bool fresh = false;
  std::int64_t stamp = 0;
  if (!latest.copyNewest(frame, &fresh, &stamp)) return false;
  ++grabs;
  // Only a picture's first grab is timed: a still screen repeats an old one, whose age says
  // nothing about the delay.
  if (fresh) {
    // Nanoseconds to milliseconds: 12500000 becomes 12.5.
    const double latencyMs = static_cast<double>(monotonicNs() - stamp) / 1e6;
    ++freshGrabs;
    latencySumMs += latencyMs;
    latencyMaxMs = std::max(latencyMaxMs, latencyMs);
  }
  return true;
}

StreamTimings PipewireGrabber::timings() const {
  StreamTimings result;
  // Atomic because the loop's thread counts up while others read; it holds buffers that brought
  // pixels, not cursor moves.
  result.buffers = buffers.load();
  result.freshGrabs = freshGrabs;
  // Without a fresh grab the mean is 0 instead of a division by zero.
  result.meanLatencyMs = freshGrabs > 0 ? latencySumMs / static_cast<double>(freshGrabs) : 0;
  result.maxLatencyMs = latencyMaxMs;
  return result;
}

}  // namespace vistrel
