// The program's start with the Wayland window: GTK on Wayland, the layer
// shell and the screen copy checked (without the layer shell, the area
// picker), the settings file where the X11 window
// keeps it, and GTK's main loop. SIGINT and SIGTERM close the window as its
// Close button does, so a recording still gets its file finished.
#include <glib-unix.h>
#include <gtk-layer-shell.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtk/gtk_handles.h"
#include "recording/ini_settings_file.h"
#include "system/settings_path.h"
#include "wayland/gui/frame_window.h"
#include "wayland/gui/picker_window.h"
#include "wayland/portal/portal_capture_backend.h"

namespace vistrel {

namespace {

template <class Window>
gboolean onSignal(gpointer self) {
  static_cast<Window*>(self)->close();
  return G_SOURCE_CONTINUE;
}

// Opens window and runs GTK's main loop until it closes.
template <class Window>
int runWindow(Window& window) {
  const SourceId interrupt(g_unix_signal_add(SIGINT, onSignal<Window>, &window));
  const SourceId terminate(g_unix_signal_add(SIGTERM, onSignal<Window>, &window));
  window.open();
  gtk_main();
  return 0;
}

// The area picker, recording through the desktop's portal, whose dialog
// comes first.
int runPickerWindowProgram(int argc, char** argv) {
  gdk_set_allowed_backends("wayland");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "vistrel: GTK cannot open a window on this Wayland compositor.\n");
    return 1;
  }
  std::string problem;
  std::unique_ptr<CaptureBackend> backend = openPortalCaptureBackend("", &problem);
  if (!backend) {
    std::fprintf(stderr, "vistrel: %s\n", problem.c_str());
    return 1;
  }
  const IniSettingsFile settings(locateSettingsFile());
  PickerWindow window(settings, std::move(backend));
  return runWindow(window);
}

}  // namespace

int runWaylandWindowProgram(int argc, char** argv) {
  // Asked of a connection of our own before GTK opens its own, so that the
  // X11 window can still start when this one cannot.
  std::string problem;
  std::unique_ptr<WaylandConnection> connection = WaylandConnection::open(&problem);
  if (!connection) return -1;
  // Without the layer shell (GNOME) the area is picked over a still, and
  // recorded through the desktop's portal.
  if (!connection->offersLayerShell()) {
    connection.reset();
    return runPickerWindowProgram(argc, argv);
  }
  if (connection->screencopy() == nullptr) return -1;
  gdk_set_allowed_backends("wayland");
  if (!gtk_init_check(&argc, &argv) || !gtk_layer_is_supported()) {
    std::fprintf(stderr, "vistrel: GTK cannot open a layer surface on this Wayland compositor.\n");
    return 1;
  }
  WaylandOutput* output = connection->findOutput("");
  if (output == nullptr || output->logicalWidth <= 0) {
    std::fprintf(stderr, "vistrel: the Wayland compositor shows no output to record.\n");
    return 1;
  }

  const std::string settingsPath = locateSettingsFile();
  const IniSettingsFile settings(settingsPath);

  FrameWindow window(settings, std::move(connection), *output);
  return runWindow(window);
}

}  // namespace vistrel
