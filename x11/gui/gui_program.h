// The native program with its window: what "vistrel" without arguments
// runs. Native front end only.
#pragma once

namespace vistrel {

// Opens the X display through GTK, finds the settings file, runs the main
// window until it is closed and answers the exit status: 0, or 1 when
// there is no X display to record (a message on standard error says that
// Vistrel records X11 screens).
int runMainWindowProgram(int argc, char** argv);

}  // namespace vistrel
