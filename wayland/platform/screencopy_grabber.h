// The recording run's frame grab on a wlroots compositor: the area of one
// output through zwlr_screencopy_manager_v1's capture_output_region, copied
// with damage into one reused shared-memory buffer.
//
// The compositor answers a copy_with_damage only once something in the
// area has changed, so a still screen sends no frame at all: the grabber
// keeps the last picture and hands it out on every tick, and the run keeps
// its timing. Only the damaged boxes are read from the buffer into that
// picture. A request is kept outstanding whenever the next frame is near
// (from one output frame ahead of it), so that the picture is the screen as
// it was at most about one output frame before the tick; between frames far
// apart (a low --fps) the compositor is spared the copies nobody takes.
//
// The cursor: Wayland shows no client the cursor's picture or place
// (only the client under the pointer gets its position), so the compositor
// draws it into the copy (overlay_cursor) when it is wanted. For the same
// reason there are no press rings: no client learns the pointer's buttons.
#pragma once

#include <cstdint>
#include <string>

#include "raster/memory_bitmap.h"
#include "recording/recording_run.h"
#include "recording/screen_rect.h"
#include "wayland/platform/shm_buffer.h"
#include "wayland/platform/wayland_connection.h"

struct zwlr_screencopy_frame_v1;
struct zwlr_screencopy_frame_v1_listener;

namespace vistrel {

class ScreencopyGrabber final : public FrameGrabber {
 public:
  // area in output's logical coordinates, wholly on it. Uses connection,
  // which must outlive it.
  ScreencopyGrabber(WaylandConnection& connection, WaylandOutput& output, const ScreenRect& area, bool drawCursor);
  ~ScreencopyGrabber() override;
  ScreencopyGrabber(const ScreencopyGrabber&) = delete;
  ScreencopyGrabber& operator=(const ScreencopyGrabber&) = delete;

  // Asks for the first picture and waits for it (a few seconds at most).
  // Empty when it came; else why not, as a sentence.
  std::string start();

  // The last picture, as it stands after what has arrived. False before
  // the first picture, or once the copy has failed.
  bool grabFrame(PixelBitmap& frame) override;

  // Handles what has arrived and asks for the next picture when it is
  // time. Empty while all is well; a sentence once the connection is lost,
  // the output is gone or the compositor can no longer copy it.
  std::string service();

  // The area moves to (left, top), its size kept (the window's frame was
  // dragged): the next picture is of the new place, and until it comes
  // the last one stands.
  void moveTo(int left, int top);

  long long framesGrabbed() const { return grabs; }
  // Pictures the compositor has delivered, the first one included.
  long long picturesReceived() const { return pictures; }

 private:
  static const zwlr_screencopy_frame_v1_listener* frameListener();
  static void onBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                       std::uint32_t height, std::uint32_t stride);
  static void onFlags(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t flags);
  static void onReady(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t secondsHigh, std::uint32_t secondsLow,
                      std::uint32_t nanoseconds);
  static void onFailed(void* data, zwlr_screencopy_frame_v1* frame);
  static void onDamage(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t x, std::uint32_t y,
                       std::uint32_t width, std::uint32_t height);
  static void onDmabuf(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                       std::uint32_t height);
  static void onBufferDone(void* data, zwlr_screencopy_frame_v1* frame);

  void request();
  void copyNow();
  void pictureArrived();
  void fail(const std::string& why);
  bool requestDue() const;

  WaylandConnection& connection;
  WaylandOutput& output;
  ScreenRect area;
  bool drawCursor;
  ShmBuffer buffer;
  // The latest whole picture, area-sized.
  MemoryBitmap picture;
  bool havePicture = false;

  // The outstanding request, and what its events said so far.
  zwlr_screencopy_frame_v1* pending = nullptr;
  bool offeredShm = false;
  std::uint32_t offeredFormat = 0;
  std::uint32_t offeredWidth = 0;
  std::uint32_t offeredHeight = 0;
  std::uint32_t offeredStride = 0;
  bool yInverted = false;
  ScreenRect damage;
  bool copyRequested = false;
  // The request copies into a buffer the picture has not been read from
  // yet, so all of it is read at ready.
  bool readWhole = true;
  // The area moved since the last picture: the next is read whole.
  bool moved = false;

  std::string failure;
  long long grabs = 0;
  long long pictures = 0;
  // Monotonic milliseconds of the last two grabs, which tell when the next
  // one is due.
  long long lastGrabMs = -1;
  long long grabGapMs = 0;
};

}  // namespace vistrel
