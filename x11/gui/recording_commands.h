// The recording commands of the native main window: each runs the recording
// run's operation and the window's share of it (the frame, the buttons, the
// hot key, the texts), as the Windows commands do. Native front end only;
// user-interface thread only.
#pragma once

#include "x11/gui/main_window.h"
#include "x11/platform/xlib_types.h"

namespace vistrel {

// The Record button (and the pause hot key): start, pause or resume by the
// run's state.
void pressRecordButton(MainWindow& window);

// Record while Stopped: choose a file, open its output, begin the preroll.
// A file that cannot be recorded to is reported, naming it.
void startRecording(MainWindow& window);
void pauseRecording(MainWindow& window);
void resumeRecording(MainWindow& window);
// Closes the output and reports a file that could not be completed.
void stopRecording(MainWindow& window);
// Gives the window back its frame and place in the stacking order, ends the
// run and answers what ending reported. Harmless while Stopped.
RunProblem endRecording(MainWindow& window);
// The Insert button while Paused: the insert dialog, modal.
void insertTextFrames(MainWindow& window);

// The 30 ms timer.
void captureTick(MainWindow& window);

// An event of the X connection before GDK sees it: the pause key and the
// cursor changes the grab follows. True when the event was the recorder's
// and GDK should not see it.
bool handleRecorderEvent(MainWindow& window, const XEvent& event);

}  // namespace vistrel
