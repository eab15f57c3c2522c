// WaylandConnection: the registry's globals bound at the versions this code
// knows, each output described by wl_output and xdg-output, and dispatching
// that never blocks longer than asked.
#include "wayland/platform/wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace vistrel {

namespace {

// Round trips that the start may take; each one waits for the compositor.
constexpr int StartRoundTrips = 3;

// Handlers with nothing to do still have to exist: libwayland aborts when an event arrives whose
// listener entry is null.
void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}

void outputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
  // An output may announce several modes; only the current one counts. Its size is in pixels and
  // serves findOutput when xdg-output gave none.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<WaylandOutput*>(data);
  output->modeWidth = width;
  output->modeHeight = height;
}

// Each event writes its value into the WaylandOutput at once, so done has nothing left to apply.
void outputDone(void*, wl_output*) {}

void outputScale(void* data, wl_output*, std::int32_t factor) {
  // Held to at least 1 because findOutput divides by it.
  static_cast<WaylandOutput*>(data)->scale = std::max(factor, 1);
}

void outputName(void* data, wl_output*, const char* name) {
  auto* output = static_cast<WaylandOutput*>(data);
  // Taken only while no name is known, whereas xdgName overwrites, so xdg-output's name wins in
  // whichever order the two arrive.
  if (output->name.empty()) output->name = name;
}

void outputDescription(void*, wl_output*, const char*) {}

// libwayland keeps a pointer to the listener, not a copy, hence the static storage. The entries
// follow the order of the protocol's events up to version 4, the highest that addOutput binds.
const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone,
                                           outputScale,    outputName, outputDescription};

void xdgPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}

void xdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->logicalWidth = width;
  output->logicalHeight = height;
}

void xdgDone(void*, zxdg_output_v1*) {}

void xdgName(void* data, zxdg_output_v1*, const char* name) { static_cast<WaylandOutput*>(data)->name = name; }

void xdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener xdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

}  // namespace

// Every failing path returns null and leaves it to the destructor to free what was made so far.
std::unique_ptr<WaylandConnection> WaylandConnection::open(std::string* problem) {
  std::unique_ptr<WaylandConnection> connection(new WaylandConnection());
  connection->connection = wl_display_connect(nullptr);
  if (connection->connection == nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    *problem = std::string("cannot reach the Wayland compositor") +
               (name != nullptr && *name != '\0' ? std::string(" \"") + name + "\"" : " (WAYLAND_DISPLAY is not set)") +
               ".";
    return nullptr;
  }
  static const wl_registry_listener listener = {global, globalRemove};
  connection->registry = wl_display_get_registry(connection->connection);
  // The object itself is the listener's data, so it must stay at one address; moving the
  // unique_ptr out leaves that address alone.
  wl_registry_add_listener(connection->registry, &listener, connection.get());
  // The globals, then the outputs' descriptions, then xdg-output's for
  // outputs announced before its manager.
  for (int i = 0; i < StartRoundTrips; ++i) {
    // Returns once the compositor has answered everything sent before, running the handlers
    // meanwhile. Those send new requests, whose events the next trip brings.
    if (wl_display_roundtrip(connection->connection) < 0) {
      *problem = "the Wayland compositor closed the connection at once.";
      return nullptr;
    }
    if (i == 0) {
      for (auto& output : connection->outputs) connection->describeOutput(*output);
    }
  }
  if (connection->sharedMemory == nullptr) {
    *problem = "the Wayland compositor offers no shared memory (wl_shm).";
    return nullptr;
  }
  return connection;
}

WaylandConnection::~WaylandConnection() {
  // Proxies belong to the display, so they go before the disconnect. The null checks serve an open
  // that gave up half-way.
  for (auto& output : outputs) {
    if (output->xdgOutput != nullptr) zxdg_output_v1_destroy(output->xdgOutput);
    if (output->output != nullptr) wl_output_destroy(output->output);
  }
  if (screencopyManager != nullptr) zwlr_screencopy_manager_v1_destroy(screencopyManager);
  if (xdgOutputManager != nullptr) zxdg_output_manager_v1_destroy(xdgOutputManager);
  if (sharedMemory != nullptr) wl_shm_destroy(sharedMemory);
  if (registry != nullptr) wl_registry_destroy(registry);
  if (connection != nullptr) wl_display_disconnect(connection);
}

void WaylandConnection::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                               std::uint32_t version) {
  // Runs in the round trips of open and later from dispatch. The null checks in the branches keep
  // the first global of a kind, so a second one cannot replace a bound proxy.
  auto* self = static_cast<WaylandConnection*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->sharedMemory == nullptr) {
    self->sharedMemory = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && self->xdgOutputManager == nullptr &&
             version >= 2) {
    // Version 2 is the first with the name event. Outputs announced earlier are described here,
    // later ones by addOutput.
    self->xdgOutputManager =
        static_cast<zxdg_output_manager_v1*>(wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 2));
    for (auto& output : self->outputs) self->describeOutput(*output);
  } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
             self->screencopyManager == nullptr && version >= 2) {
    // Version 2 brings the damage, 3 the buffer_done event.
    self->screencopyManager = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
  } else if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) {
    self->layerShell = true;
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    self->addOutput(name, version);
  }
}

void WaylandConnection::globalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto* self = static_cast<WaylandConnection*>(data);
  for (auto& output : self->outputs) {
    // Marked, not erased: the listeners and WlrCaptureBackend hold the entry's address, which
    // stays valid until the connection goes.
    if (output->globalName == name) output->removed = true;
  }
}

void WaylandConnection::addOutput(std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<WaylandOutput>();
  output->globalName = name;
  // Version 4 brings the name event. Binding above the announced version is a protocol error,
  // hence the smaller of the two.
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
  // The data pointer is the heap object, not the vector's slot, so it survives the vector growing.
  wl_output_add_listener(output->output, &outputListener, output.get());
  outputs.push_back(std::move(output));
  describeOutput(*outputs.back());
}

void WaylandConnection::describeOutput(WaylandOutput& output) {
  // Waits for the manager and asks once per output, so callers need not care which global came
  // first or whether another caller was here already.
  if (xdgOutputManager == nullptr || output.xdgOutput != nullptr) return;
  output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager, output.output);
  zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}

WaylandOutput* WaylandConnection::findOutput(const std::string& name) {
  for (auto& output : outputs) {
    if (output->removed) continue;
    // No size from xdg-output: a mode of 3840 x 2160 at scale 2 gives 1920 x 1080. An output with
    // neither keeps 0, which openWlrCaptureBackend refuses.
    if (output->logicalWidth <= 0 && output->modeWidth > 0) {
      output->logicalWidth = output->modeWidth / output->scale;
      output->logicalHeight = output->modeHeight / output->scale;
    }
    if (name.empty() || output->name == name) return output.get();
  }
  return nullptr;
}

std::string WaylandConnection::outputNames() const {
  std::string names;
  for (const auto& output : outputs) {
    if (output->removed || output->name.empty()) continue;
    names += (names.empty() ? "" : ", ") + output->name;
  }
  return names;
}

bool WaylandConnection::dispatch(int timeoutMs) {
  // A nonzero result means events are already queued; they must be handled before this thread may
  // announce a read. From success on, each path has to end in read_events or cancel_read.
  while (wl_display_prepare_read(connection) != 0) {
    if (wl_display_dispatch_pending(connection) < 0) return false;
  }
  // EAGAIN only means the socket is full; the rest stays queued for a later flush.
  if (wl_display_flush(connection) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(connection);
    return false;
  }
  pollfd descriptor{wl_display_get_fd(connection), POLLIN, 0};
  int ready;
  do {
    ready = poll(&descriptor, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR && timeoutMs == 0);
  if (ready > 0) {
    if (wl_display_read_events(connection) < 0) return false;
  } else {
    wl_display_cancel_read(connection);
  }
  // Reading only queues the events; the handlers run here.
  return wl_display_dispatch_pending(connection) >= 0;
}

}  // namespace vistrel
