// The program's start with a window: the X display, the settings file
// beside the executable or in the user's configuration folder, the main
// window and GTK's main loop. SIGINT, SIGTERM and SIGHUP close the window as
// its close button does, so a recording still gets its file finished, without
// waiting for anyone to answer a dialog.
#include "x11/gui/gui_program.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "recording/ini_settings_file.h"
#include "system/settings_path.h"
#include "x11/gui/main_window.h"
#include "x11/platform/no_display.h"

// After the core's headers: Xlib's macros would break their enumerations.
#include <gdk/gdkx.h>

namespace vistrel {

namespace {

void reportNoDisplay() { std::fprintf(stderr, "vistrel: %s\n", noDisplayMessage().c_str()); }

// Answers every dialog open besides the window as if it had been closed:
// the chooser, the confirmation GTK runs inside it, the insert dialog, a
// message: each one's loop ends, and the code that ran it goes on as after
// a cancel.
void endOpenDialogs(const MainWindow& window) {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) g_object_ref(item->data);
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (widget != window.window && GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget)) {
      gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free_full(toplevels, g_object_unref);
}

gboolean onSignal(gpointer self) {
  MainWindow& window = *static_cast<MainWindow*>(self);
  window.problemsToStandardErrorOnly = true;
  endOpenDialogs(window);
  window.close();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int runMainWindowProgram(int argc, char** argv) {
  // X11 only: under a Wayland session with XWayland, GTK would otherwise
  // pick Wayland, where no client may see the screen or place its windows.
  gdk_set_allowed_backends("x11");
  const char* x11 = std::getenv("DISPLAY");
  if (x11 == nullptr || *x11 == '\0' || !gtk_init_check(&argc, &argv)) {
    reportNoDisplay();
    return 1;
  }
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay)) {
    reportNoDisplay();
    return 1;
  }

  const std::string settingsPath = locateSettingsFile();
  const IniSettingsFile settings(settingsPath);

  MainWindow window(settings, settingsPath, GDK_DISPLAY_XDISPLAY(gdkDisplay));
  window.run.lastfn = loadLastFile(settings);
  const SourceId interrupt(g_unix_signal_add(SIGINT, onSignal, &window));
  const SourceId terminate(g_unix_signal_add(SIGTERM, onSignal, &window));
  const SourceId hangUp(g_unix_signal_add(SIGHUP, onSignal, &window));
  window.open();
  gtk_main();
  return 0;
}

}  // namespace vistrel
