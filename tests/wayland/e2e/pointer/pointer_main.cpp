// The Wayland end-to-end tests' mouse: a virtual pointer (wlroots'
// zwlr_virtual_pointer_manager_v1) that moves and clicks as the test says on
// standard input, one command a line, answering "done" on standard output
// once the compositor has handled it.
//
//   vistrel_wayland_pointer WIDTH HEIGHT     (the output layout's size)
//
// Commands: "move X Y" (absolute, in the layout's coordinates), "press
// BUTTON" and "release BUTTON" (left, right or middle), "quit".
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}

void globalRemove(void*, wl_registry*, std::uint32_t) {}

std::uint32_t milliseconds() {
  std::timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

std::uint32_t buttonCode(const char* name) {
  if (std::strncmp(name, "right", 5) == 0) return BTN_RIGHT;
  if (std::strncmp(name, "middle", 6) == 0) return BTN_MIDDLE;
  return BTN_LEFT;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vistrel_wayland_pointer WIDTH HEIGHT\n");
    return 2;
  }
  const auto width = static_cast<std::uint32_t>(std::atoi(argv[1]));
  const auto height = static_cast<std::uint32_t>(std::atoi(argv[2]));
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  static const wl_registry_listener listener = {global, globalRemove};
  wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
  wl_display_roundtrip(display);
  if (manager == nullptr) {
    std::fprintf(stderr, "vistrel_wayland_pointer: the compositor offers no virtual pointer\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);

  char line[128];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    int x = 0, y = 0;
    char name[32] = "";
    if (std::strncmp(line, "quit", 4) == 0) break;
    if (std::sscanf(line, "move %d %d", &x, &y) == 2) {
      zwlr_virtual_pointer_v1_motion_absolute(pointer, milliseconds(), static_cast<std::uint32_t>(x),
                                              static_cast<std::uint32_t>(y), width, height);
    } else if (std::sscanf(line, "press %31s", name) == 1) {
      zwlr_virtual_pointer_v1_button(pointer, milliseconds(), buttonCode(name), WL_POINTER_BUTTON_STATE_PRESSED);
    } else if (std::sscanf(line, "release %31s", name) == 1) {
      zwlr_virtual_pointer_v1_button(pointer, milliseconds(), buttonCode(name), WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
      continue;
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    if (wl_display_roundtrip(display) < 0) return 1;
    std::printf("done\n");
    std::fflush(stdout);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
