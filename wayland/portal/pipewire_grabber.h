// The recording run's frame grab through the portal: the PipeWire stream
// of the whole monitor, received on PipeWire's own thread, where each
// buffer's area is cut out (and brought from the monitor's pixels to its
// logical size) and the cursor the compositor sent as metadata is drawn
// over it; the latest such picture is handed to the tick without making
// either wait. A still screen sends no buffers: the last picture stands.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "recording/recording_run.h"
#include "recording/screen_rect.h"
#include "wayland/portal/portal_frames.h"

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;
struct pw_registry;
struct spa_pod;

namespace vistrel {

// How the stream fared, for the benchmark.
struct StreamTimings {
  long long buffers = 0;     // pictures received from the compositor
  long long freshGrabs = 0;  // grabs that took a picture not taken before
  double meanLatencyMs = 0;  // from the compositor's frame time to the grab
  double maxLatencyMs = 0;
};

class PipewireGrabber final : public FrameGrabber {
 public:
  // area in the monitor's logical coordinates (logicalWidth x
  // logicalHeight), wholly on it.
  PipewireGrabber(const ScreenRect& area, int logicalWidth, int logicalHeight, bool drawCursor);
  ~PipewireGrabber() override;
  PipewireGrabber(const PipewireGrabber&) = delete;
  PipewireGrabber& operator=(const PipewireGrabber&) = delete;

  // Connects through pipewireFd (duplicated: the caller keeps its own) to
  // node and waits for the first picture (a few seconds at most). Empty
  // when it came; else why not, as a sentence.
  std::string start(int pipewireFd, unsigned node);

  bool grabFrame(PixelBitmap& frame) override;

  // Empty while the stream runs; a sentence once it has failed or ended.
  std::string problem();

  long long framesGrabbed() const { return grabs; }
  StreamTimings timings() const;

  // PipeWire's callbacks, on its thread.
  void streamStateChanged(int state, const char* error);
  void formatChanged(const spa_pod* format);
  void bufferArrived();
  void connectionFailed(const char* message);
  void objectRemoved(std::uint32_t id);

 private:
  void fail(const std::string& why);

  ScreenRect area;
  int logicalWidth;
  int logicalHeight;
  bool wantCursor;
  LatestPicture latest;

  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  pw_registry* registry = nullptr;
  std::uint32_t node = 0;
  struct Hooks;
  std::unique_ptr<Hooks> hooks;

  // The negotiated picture: PipeWire's thread only.
  int pictureWidth = 0;
  int pictureHeight = 0;
  ShmLayout layout = ShmLayout::Unsupported;
  MemoryBitmap clean;  // the area without the cursor
  bool haveClean = false;
  CastCursor cursor;
  bool cursorVisible = false;
  int cursorX = 0;  // the hotspot, in the monitor's pixels
  int cursorY = 0;

  std::mutex failureLock;
  std::string failure;
  std::atomic<long long> buffers{0};
  long long grabs = 0;
  long long freshGrabs = 0;
  double latencySumMs = 0;
  double latencyMaxMs = 0;
};

}  // namespace vistrel
