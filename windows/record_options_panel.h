// The record options panel (dialog template IDD_RECORD_OPTIONS): the
// recording options inside the save-file chooser. Windows only;
// user-interface thread only.
#pragma once

#include <windows.h>

#include "recording/record_options.h"

namespace vistrel {

// Points the panel at the options it edits: it fills its controls from them
// when it is created and writes them back when it is destroyed, whether the
// chooser was confirmed or cancelled. *options must stay alive while a
// chooser with the panel is open; null detaches the panel.
void setRecordOptionsPanelTarget(RecordOptions* options);

// The panel's dialog procedure, given to chooseSaveFile with the template.
// It answers 0 to every message so that the chooser's own handling proceeds.
INT_PTR CALLBACK recordOptionsPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vistrel
