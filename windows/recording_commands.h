// The recording commands of the main window: each runs the recording run's
// operation and the window's share of it (the border, the buttons, the hot
// key, the texts). Windows only; user-interface thread only.
#pragma once

#include <string>

#include "windows/main_window.h"

namespace vistrel {

// The pause hot key, Ctrl+Alt+P, registered while a recording runs when the
// options ask for it.
constexpr int PauseHotkeyId = 1001;
constexpr UINT PauseHotkeyModifiers = MOD_CONTROL | MOD_ALT;
constexpr UINT PauseHotkeyKey = 'P';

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
// Gives the window back its border and place in the z-order, ends the run
// and answers what ending reported. Harmless while Stopped.
RunProblem endRecording(MainWindow& window);
// The Insert button while Paused: the insert dialog, modal.
void insertTextFrames(MainWindow& window);

// A message box with the program's caption.
void showProblem(HWND owner, const std::string& message, UINT icon);

// Timer 1.
void captureTick(MainWindow& window);

}  // namespace vistrel
