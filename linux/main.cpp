// The native program's entry: "vistrel record ..." records from the command
// line, "vistrel --help" tells how; with no arguments the window starts: the
// Wayland frame or the X11 window.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "linux/cli/help_text.h"
#include "linux/cli/record_command.h"
#include "wayland/gui/frame_window.h"
#include "x11/gui/gui_program.h"

namespace {

// A standard descriptor closed by whoever started the program would be taken
// by the next file or socket it opens (the X connection, as standard error,
// would receive the messages): each one closed is opened on /dev/null first.
// In order, so that open gives back the lowest one missing.
void openMissingStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != descriptor && opened >= 0) close(opened);
  }
}

}  // namespace

int main(int argc, char** argv) {
  openMissingStandardDescriptors();
  if (argc >= 2 && std::strcmp(argv[1], "record") == 0) {
    return vistrel::runRecordCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(vistrel::HelpText, stdout);
    return 0;
  }
  if (argc >= 2) {
    std::fprintf(stderr, "vistrel: unknown command \"%s\". See vistrel --help.\n", argv[1]);
    return 2;
  }
  // In a Wayland session the frame is a layer surface where the compositor
  // allows it; elsewhere, and under XWayland otherwise, the X11 window.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0') {
    const int status = vistrel::runWaylandWindowProgram(argc, argv);
    if (status >= 0) return status;
  }
  return vistrel::runMainWindowProgram(argc, argv);
}
