// The program's entry: finds the settings file, reads the last output file
// name and runs the main window as a modal dialog until it ends.
#include <windows.h>

#include "windows/main_window.h"
#include "windows/resources/resource_ids.h"
#include "windows/settings_file.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const vistrel::SettingsFile settings(vistrel::locateSettingsFile());
  vistrel::MainWindow window(instance, settings);
  window.run.lastfn = vistrel::loadLastFile(settings);
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN_WINDOW), nullptr, vistrel::mainWindowProc,
                  reinterpret_cast<LPARAM>(&window));
  return 0;
}
