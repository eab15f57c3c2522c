// The insert text frame dialog (template IDD_INSERT_TEXT_FRAME): while a
// recording is paused, each Insert adds one text frame on the paused picture
// to the open output. Its duration and darkening are the run's
// insertDurationMs and insertAlpha, so they keep their values from one
// opening to the next. Windows only; user-interface thread only.
#pragma once

#include <windows.h>

#include "recording/recording_run.h"

namespace vistrel {

// Runs the dialog modally, owned by owner, until Close, Escape or its close
// command.
void runInsertDialog(HINSTANCE instance, HWND owner, RecordingRun& run);

// The dialog procedure; the RecordingRun comes as the creation parameter.
INT_PTR CALLBACK insertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vistrel
