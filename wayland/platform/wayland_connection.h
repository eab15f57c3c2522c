// A connection to the Wayland compositor that WAYLAND_DISPLAY names, with
// the globals the capture needs (shared memory, the screen copy manager)
// and every output with its name and logical place (xdg-output), kept up to
// date as outputs come and go. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_shm;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_screencopy_manager_v1;

namespace vistrel {

struct WaylandOutput {
  std::uint32_t globalName = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  std::string name;  // as "HEADLESS-1" or "HDMI-A-1"; empty until the compositor said
  // The size in the output's logical coordinates (those of the area): from
  // xdg-output, else the mode divided by the scale.
  int logicalWidth = 0;
  int logicalHeight = 0;
  int modeWidth = 0;
  int modeHeight = 0;
  int scale = 1;
  bool removed = false;  // the compositor withdrew it
};

class WaylandConnection {
 public:
  // Null, with *problem saying why, when there is no compositor to reach.
  static std::unique_ptr<WaylandConnection> open(std::string* problem);
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* display() const { return connection; }
  wl_shm* shm() const { return sharedMemory; }
  // Null when the compositor offers no screen copy of version 2 or later.
  zwlr_screencopy_manager_v1* screencopy() const { return screencopyManager; }
  // The compositor offers zwlr_layer_shell_v1, where a client can place a
  // surface of its own.
  bool offersLayerShell() const { return layerShell; }

  // The output of that name, or the first one for an empty name; null when
  // there is none.
  WaylandOutput* findOutput(const std::string& name);
  // The names of the outputs there are, for a message.
  std::string outputNames() const;

  // Sends what is queued and handles what has arrived, waiting at most
  // timeoutMs for something to arrive (0: not at all). False once the
  // connection is lost.
  bool dispatch(int timeoutMs);

 private:
  WaylandConnection() = default;
  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);
  void addOutput(std::uint32_t name, std::uint32_t version);
  void describeOutput(WaylandOutput& output);

  wl_display* connection = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* sharedMemory = nullptr;
  zxdg_output_manager_v1* xdgOutputManager = nullptr;
  zwlr_screencopy_manager_v1* screencopyManager = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs;
  bool layerShell = false;
};

}  // namespace vistrel
