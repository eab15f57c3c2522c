// The insert text frame dialog's procedure. The duration and alpha boxes
// are read back on every notification, the dialog's own filling included,
// so the values in effect are always the ones the boxes show.
#include "windows/insert_dialog.h"

#include <cstdio>
#include <string>

#include "recording/box_reading.h"
#include "windows/resources/resource_ids.h"
#include "windows/support/utf8_dialogs.h"

namespace vistrel {

namespace {

RecordingRun* runOf(HWND dialog) { return reinterpret_cast<RecordingRun*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void showInsertCount(HWND dialog, int count) {
  char label[32];
  std::snprintf(label, sizeof label, "Insert (%d)", count);
  SetDlgItemTextA(dialog, IDOK, label);
}

void setOneDecimal(HWND dialog, int id, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  SetDlgItemTextA(dialog, id, text);
}

void insertFrame(HWND dialog, RecordingRun& run) {
  // The snapshot is gone when the hot key resumed the recording meanwhile.
  if (!run.pauseSnapshot || run.insertDurationMs == 0) return;
  const std::string text = dialogItemTextUtf8(dialog, IDC_INSERT_TEXT, RecordOptions::MaxTitleBytes);
  const bool plainBackground = run.insertAlpha < 0;
  run.renderTextFrame(text.c_str(), run.insertDurationMs, plainBackground, run.pauseSnapshot->getWidth(),
                      run.pauseSnapshot->getHeight(), plainBackground ? 1.0 : run.insertAlpha);
  run.insertCount += 1;
  showInsertCount(dialog, run.insertCount);
  SetDlgItemTextW(dialog, IDC_INSERT_TEXT, L"");
  SetFocus(GetDlgItem(dialog, IDC_INSERT_TEXT));
}

}  // namespace

void runInsertDialog(HINSTANCE instance, HWND owner, RecordingRun& run) {
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_INSERT_TEXT_FRAME), owner, insertDialogProc,
                  reinterpret_cast<LPARAM>(&run));
}

INT_PTR CALLBACK insertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    RecordingRun& run = *reinterpret_cast<RecordingRun*>(lParam);
    showInsertCount(dialog, run.insertCount);
    setOneDecimal(dialog, IDC_INSERT_SECONDS, run.insertDurationMs / 1000.0);
    setOneDecimal(dialog, IDC_INSERT_ALPHA, run.insertAlpha);
    SetFocus(GetDlgItem(dialog, IDC_INSERT_TEXT));
    // The focus is set.
    return FALSE;
  }
  RecordingRun* run = runOf(dialog);
  if (run == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_INSERT_ALPHA:
      run->insertAlpha = alphaFromBox(dialogItemTextUtf8(dialog, IDC_INSERT_ALPHA, NumberBoxBytes));
      return TRUE;
    case IDC_INSERT_SECONDS:
      run->insertDurationMs = millisecondsFromBox(dialogItemTextUtf8(dialog, IDC_INSERT_SECONDS, NumberBoxBytes));
      return TRUE;
    case IDOK:
      insertFrame(dialog, *run);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace vistrel
