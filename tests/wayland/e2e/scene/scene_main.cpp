// The Wayland end-to-end tests' scene: a surface of known pictures at a
// known place on the first output, another client's surface for the
// recorder to look at. A layer surface (above the windows, anchored to the
// output's top-left, its margins its place) so that no tiling moves it; each
// picture comes from the test on standard input, and "shown" goes back on
// standard output once the compositor has put it on the screen.
//
//   vistrel_wayland_scene LEFT TOP WIDTH HEIGHT
//
// Input: lines "picture" followed by WIDTH x HEIGHT x 4 bytes (blue, green,
// red, pad, top row first), "clicks" (answered "clicks N X Y": the presses
// of any button that reached the surface, and where the last one was, in
// the surface's coordinates), or "quit".
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The protocol names an argument "namespace", which C++ reserves.
#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace {

struct Scene {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  int clicks = 0;
  double pointerX = 0, pointerY = 0, clickX = 0, clickY = 0;
  zwlr_layer_shell_v1* layerShell = nullptr;
  std::uint32_t configureSerial = 0;
  bool configured = false;
  bool frameDone = false;
  bool closed = false;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* scene = static_cast<Scene*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    scene->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    scene->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && scene->seat == nullptr) {
    scene->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    scene->layerShell =
        static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
  }
}

void globalRemove(void*, wl_registry*, std::uint32_t) {}

void configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t, std::uint32_t) {
  auto* scene = static_cast<Scene*>(data);
  scene->configureSerial = serial;
  scene->configured = true;
}

void closed(void* data, zwlr_layer_surface_v1*) { static_cast<Scene*>(data)->closed = true; }

void frameCallbackDone(void* data, wl_callback* callback, std::uint32_t) {
  static_cast<Scene*>(data)->frameDone = true;
  wl_callback_destroy(callback);
}

void pointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  auto* scene = static_cast<Scene*>(data);
  scene->pointerX = wl_fixed_to_double(x);
  scene->pointerY = wl_fixed_to_double(y);
}
void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void pointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  pointerEnter(data, nullptr, 0, nullptr, x, y);
}
void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
  auto* scene = static_cast<Scene*>(data);
  if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
  ++scene->clicks;
  scene->clickX = scene->pointerX;
  scene->clickY = scene->pointerY;
}
void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}

// Version 1 of the seat: the events after axis never come.
const wl_pointer_listener pointerListener = {pointerEnter, pointerLeave, pointerMotion, pointerButton, pointerAxis,
                                             nullptr,      nullptr,      nullptr,       nullptr,       nullptr};

// The pointer is asked for once the seat has one: the test's virtual
// pointer may come after the scene.
void seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* scene = static_cast<Scene*>(data);
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) == 0 || scene->pointer != nullptr) return;
  scene->pointer = wl_seat_get_pointer(seat);
  wl_pointer_add_listener(scene->pointer, &pointerListener, scene);
}
void seatName(void*, wl_seat*, const char*) {}

bool readExactly(std::uint8_t* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t got = std::fread(bytes + done, 1, size - done, stdin);
    if (got == 0) return false;
    done += got;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: vistrel_wayland_scene LEFT TOP WIDTH HEIGHT\n");
    return 2;
  }
  const int left = std::atoi(argv[1]);
  const int top = std::atoi(argv[2]);
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  if (width < 1 || height < 1 || width > 8192 || height > 8192) return 2;

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "vistrel_wayland_scene: no compositor\n");
    return 1;
  }
  Scene scene;
  static const wl_registry_listener registryListener = {global, globalRemove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, &scene);
  wl_display_roundtrip(display);
  if (scene.compositor == nullptr || scene.shm == nullptr || scene.layerShell == nullptr) {
    std::fprintf(stderr, "vistrel_wayland_scene: the compositor lacks wl_shm or the layer shell\n");
    return 1;
  }

  // Two buffers in one file: a picture is written into the one the
  // compositor is not showing.
  const std::size_t pictureBytes = static_cast<std::size_t>(width) * height * 4;
  const int file = memfd_create("vistrel-scene", MFD_CLOEXEC);
  if (file < 0 || ftruncate(file, static_cast<off_t>(2 * pictureBytes)) != 0) return 1;
  auto* memory =
      static_cast<std::uint8_t*>(mmap(nullptr, 2 * pictureBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0));
  if (memory == MAP_FAILED) return 1;
  wl_shm_pool* pool = wl_shm_create_pool(scene.shm, file, static_cast<std::int32_t>(2 * pictureBytes));
  wl_buffer* buffers[2];
  for (int i = 0; i < 2; ++i) {
    buffers[i] = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(i * pictureBytes), width, height, width * 4,
                                           WL_SHM_FORMAT_XRGB8888);
  }

  static const wl_seat_listener seatListener = {seatCapabilities, seatName};
  if (scene.seat != nullptr) wl_seat_add_listener(scene.seat, &seatListener, &scene);
  wl_surface* surface = wl_compositor_create_surface(scene.compositor);
  zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(scene.layerShell, surface, nullptr,
                                                                       ZWLR_LAYER_SHELL_V1_LAYER_TOP, "vistrel-scene");
  static const zwlr_layer_surface_v1_listener layerListener = {configure, closed};
  zwlr_layer_surface_v1_add_listener(layer, &layerListener, &scene);
  zwlr_layer_surface_v1_set_size(layer, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  zwlr_layer_surface_v1_set_margin(layer, top, 0, 0, left);
  zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
  wl_surface_commit(surface);
  while (!scene.configured && !scene.closed) {
    if (wl_display_dispatch(display) < 0) return 1;
  }
  zwlr_layer_surface_v1_ack_configure(layer, scene.configureSerial);

  static const wl_callback_listener frameListener = {frameCallbackDone};
  auto show = [&](int index) {
    scene.frameDone = false;
    wl_surface_attach(surface, buffers[index], 0, 0);
    wl_surface_damage(surface, 0, 0, width, height);
    wl_callback_add_listener(wl_surface_frame(surface), &frameListener, &scene);
    wl_surface_commit(surface);
    // The frame callback comes once the compositor has drawn the output
    // with this picture; a round trip after it makes sure it has been
    // handled.
    while (!scene.frameDone && !scene.closed) {
      if (wl_display_dispatch(display) < 0) return false;
    }
    return wl_display_roundtrip(display) >= 0;
  };

  // A first picture of black, so the surface is mapped.
  std::memset(memory, 0, pictureBytes);
  if (!show(0)) return 1;
  std::printf("ready\n");
  std::fflush(stdout);

  int next = 1;
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::strncmp(line, "quit", 4) == 0) break;
    if (std::strncmp(line, "clicks", 6) == 0) {
      // What has arrived so far, after a round trip.
      if (wl_display_roundtrip(display) < 0) return 1;
      std::printf("clicks %d %.0f %.0f\n", scene.clicks, scene.clickX, scene.clickY);
      std::fflush(stdout);
      continue;
    }
    if (std::strncmp(line, "picture", 7) != 0) continue;
    std::uint8_t* pixels = memory + static_cast<std::size_t>(next) * pictureBytes;
    if (!readExactly(pixels, pictureBytes)) break;
    if (!show(next)) return 1;
    next = 1 - next;
    std::printf("shown\n");
    std::fflush(stdout);
  }
  zwlr_layer_surface_v1_destroy(layer);
  wl_surface_destroy(surface);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
