// ScreencopyGrabber: one request at a time (capture_output_region, then
// copy or copy_with_damage into the one buffer once the compositor has said
// which buffers it takes), the damaged boxes read into the last picture at
// ready, and that picture copied into each frame the run asks for.
#include "wayland/platform/screencopy_grabber.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "wayland/platform/shm_picture.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace vistrel {

namespace {

// How long the first picture may take: a compositor draws a frame for a
// plain copy at once, but a loaded machine is slow.
constexpr int StartTimeoutMs = 5000;
// How far ahead of the next grab a request goes out: one tick of the
// command line's 30 ms clock and one output frame at 60 Hz, with a little
// to spare.
constexpr long long RequestLeadMs = 50;
// How long a request waits for the compositor's buffer offer; a later one
// is handled when the events are next read.
constexpr long long BufferAnswerTimeoutMs = 20;

long long monotonicMs() {
  std::timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

ScreencopyGrabber::ScreencopyGrabber(WaylandConnection& connection, WaylandOutput& output, const ScreenRect& area,
                                     bool drawCursor)
    : connection(connection), output(output), area(area), drawCursor(drawCursor), picture(area.width, area.height, 4) {}

ScreencopyGrabber::~ScreencopyGrabber() {
  if (pending != nullptr) zwlr_screencopy_frame_v1_destroy(pending);
  buffer.release();
  wl_display_flush(connection.display());
}

void ScreencopyGrabber::request() {
  pending = zwlr_screencopy_manager_v1_capture_output_region(connection.screencopy(), drawCursor ? 1 : 0, output.output,
                                                             area.left, area.top, area.width, area.height);
  zwlr_screencopy_frame_v1_add_listener(pending, frameListener(), this);
  offeredShm = false;
  yInverted = false;
  damage = ScreenRect{};
  copyRequested = false;
  wl_display_flush(connection.display());
  // The copy can be asked for once the compositor has said which buffers it
  // takes, one round trip away: waited for here rather than a tick later.
  const long long deadline = monotonicMs() + BufferAnswerTimeoutMs;
  while (pending != nullptr && !copyRequested && failure.empty()) {
    const long long left = deadline - monotonicMs();
    if (left <= 0) break;
    if (!connection.dispatch(static_cast<int>(left))) fail("the connection to the Wayland compositor was lost");
  }
}

void ScreencopyGrabber::copyNow() {
  if (copyRequested || pending == nullptr) return;
  if (!offeredShm) {
    fail("the compositor offers copies of " + output.name + " only in GPU memory, which Vistrel does not read");
    return;
  }
  const wl_buffer* before = buffer.buffer();
  if (!buffer.prepare(connection.shm(), offeredFormat, offeredWidth, offeredHeight, offeredStride)) {
    fail("the compositor's copies of " + output.name + " have a size Vistrel cannot map (" +
         std::to_string(offeredWidth) + "x" + std::to_string(offeredHeight) + ")");
    return;
  }
  // A first picture, or one in a new buffer, is read whole after a plain
  // copy; later ones wait for damage and say where it is.
  readWhole = !havePicture || moved || buffer.buffer() != before;
  moved = false;
  if (!readWhole) {
    zwlr_screencopy_frame_v1_copy_with_damage(pending, buffer.buffer());
  } else {
    zwlr_screencopy_frame_v1_copy(pending, buffer.buffer());
  }
  copyRequested = true;
  wl_display_flush(connection.display());
}

void ScreencopyGrabber::pictureArrived() {
  const ShmView view{buffer.bytes(), buffer.width(), buffer.height(), buffer.stride(), shmLayoutFor(buffer.format()),
                     yInverted};
  if (view.width != picture.getWidth() || view.height != picture.getHeight()) {
    copyShmResampled(view, picture);
  } else if (readWhole || yInverted) {
    copyShmBox(view, ScreenRect{0, 0, view.width, view.height}, picture);
  } else {
    copyShmBox(view, damage, picture);
  }
  havePicture = true;
  ++pictures;
}

void ScreencopyGrabber::fail(const std::string& why) {
  if (failure.empty()) failure = why;
  if (pending != nullptr) {
    zwlr_screencopy_frame_v1_destroy(pending);
    pending = nullptr;
  }
}

void ScreencopyGrabber::moveTo(int left, int top) {
  if (left == area.left && top == area.top) return;
  area.left = left;
  area.top = top;
  moved = true;
  // A request for the old place is of no use any more.
  if (pending != nullptr) {
    zwlr_screencopy_frame_v1_destroy(pending);
    pending = nullptr;
  }
}

bool ScreencopyGrabber::requestDue() const {
  return lastGrabMs < 0 || monotonicMs() >= lastGrabMs + grabGapMs - RequestLeadMs;
}

std::string ScreencopyGrabber::start() {
  if (picture.getBits() == nullptr) return "there is not the memory for a picture of the area";
  request();
  const long long deadline = monotonicMs() + StartTimeoutMs;
  while (!havePicture && failure.empty()) {
    const long long left = deadline - monotonicMs();
    if (left <= 0) return "the compositor sent no picture of " + output.name + " within 5 seconds";
    if (!connection.dispatch(static_cast<int>(left))) fail("the connection to the Wayland compositor was lost");
  }
  return failure;
}

std::string ScreencopyGrabber::service() {
  if (!failure.empty()) return failure;
  if (!connection.dispatch(0)) {
    fail("the connection to the Wayland compositor was lost");
  } else if (output.removed) {
    fail("the output " + output.name + " was removed");
  } else if (pending == nullptr && requestDue()) {
    request();
  }
  return failure;
}

bool ScreencopyGrabber::grabFrame(PixelBitmap& frame) {
  if (!service().empty() || !havePicture || frame.getBits() == nullptr) return false;
  const int width = std::min(frame.getWidth(), picture.getWidth());
  const int height = std::min(frame.getHeight(), picture.getHeight());
  for (int y = 0; y < height; ++y) {
    std::memcpy(rowAddress(frame, y), rowAddress(picture, y), 4 * static_cast<std::size_t>(width));
  }
  ++grabs;
  const long long now = monotonicMs();
  if (lastGrabMs >= 0) grabGapMs = now - lastGrabMs;
  lastGrabMs = now;
  if (pending == nullptr && requestDue()) request();
  return true;
}

void ScreencopyGrabber::onBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t stride) {
  auto* self = static_cast<ScreencopyGrabber*>(data);
  if (frame != self->pending) return;
  // The first layout we read wins; the compositor lists its preferred first.
  if (!self->offeredShm && shmLayoutFor(format) != ShmLayout::Unsupported) {
    self->offeredShm = true;
    self->offeredFormat = format;
    self->offeredWidth = width;
    self->offeredHeight = height;
    self->offeredStride = stride;
  }
  // Before version 3 no buffer_done follows: the one wl_shm buffer is all.
  if (zwlr_screencopy_frame_v1_get_version(frame) < ZWLR_SCREENCOPY_FRAME_V1_BUFFER_DONE_SINCE_VERSION) {
    self->copyNow();
  }
}

void ScreencopyGrabber::onFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  static_cast<ScreencopyGrabber*>(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

void ScreencopyGrabber::onReady(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t, std::uint32_t,
                                std::uint32_t) {
  auto* self = static_cast<ScreencopyGrabber*>(data);
  if (frame != self->pending) return;
  self->pictureArrived();
  zwlr_screencopy_frame_v1_destroy(self->pending);
  self->pending = nullptr;
}

void ScreencopyGrabber::onFailed(void* data, zwlr_screencopy_frame_v1* frame) {
  auto* self = static_cast<ScreencopyGrabber*>(data);
  if (frame != self->pending) return;
  self->fail("the compositor could not copy the area of " + self->output.name + " (the output may be gone)");
}

void ScreencopyGrabber::onDamage(void* data, zwlr_screencopy_frame_v1*, std::uint32_t x, std::uint32_t y,
                                 std::uint32_t width, std::uint32_t height) {
  auto* self = static_cast<ScreencopyGrabber*>(data);
  // The damage is in the output's pixels, the copy's in the area's.
  self->damage = unionOf(self->damage, clippedDamage(x, y, width, height, self->area.left, self->area.top,
                                                     self->buffer.width(), self->buffer.height()));
}

void ScreencopyGrabber::onDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}

void ScreencopyGrabber::onBufferDone(void* data, zwlr_screencopy_frame_v1* frame) {
  auto* self = static_cast<ScreencopyGrabber*>(data);
  if (frame == self->pending) self->copyNow();
}

const zwlr_screencopy_frame_v1_listener* ScreencopyGrabber::frameListener() {
  static const zwlr_screencopy_frame_v1_listener listener = {
      ScreencopyGrabber::onBuffer,    ScreencopyGrabber::onFlags,  ScreencopyGrabber::onReady,
      ScreencopyGrabber::onFailed,    ScreencopyGrabber::onDamage, ScreencopyGrabber::onDmabuf,
      ScreencopyGrabber::onBufferDone};
  return &listener;
}

}  // namespace vistrel
