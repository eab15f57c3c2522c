// The insert text frame dialog's procedure: the Win32 calls for the insert
// boxes of record_option_fields.h. The duration and alpha boxes are read
// back on every change, the dialog's own filling included, so the values in
// effect are always the ones the boxes show; a box whose number is refused
// says why on the last line, and Insert then inserts nothing.
#include "windows/insert_dialog.h"

#include <memory>
#include <string>

#include "recording/box_reading.h"
#include "recording/record_option_fields.h"
#include "recording/window_texts.h"
#include "system/utf8_win32.h"
#include "windows/resources/resource_ids.h"
#include "windows/support/utf8_dialogs.h"

namespace vistrel {

namespace {

RecordingRun* runOf(HWND dialog) { return reinterpret_cast<RecordingRun*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void setText(HWND dialog, int id, const std::string& utf8) {
  const std::unique_ptr<wchar_t[]> wide = toWide(utf8.c_str());
  if (wide) SetDlgItemTextW(dialog, id, wide.get());
}

InsertReading readBoxes(HWND dialog) {
  return readInsertBoxes(InsertBoxes{dialogItemTextUtf8(dialog, IDC_INSERT_SECONDS, NumberBoxBytes),
                                     dialogItemTextUtf8(dialog, IDC_INSERT_ALPHA, NumberBoxBytes)});
}

// A box changed: the run takes each number that is accepted, and the last
// line says why one is not.
void onBoxChange(HWND dialog, RecordingRun& run) {
  const InsertReading reading = readBoxes(dialog);
  if (reading.durationAccepted) run.insertDurationMs = reading.durationMs;
  if (reading.alphaAccepted) run.insertAlpha = reading.alpha;
  setText(dialog, IDC_INSERT_PROBLEM, reading.refusal);
}

void insertFrame(HWND dialog, RecordingRun& run) {
  const InsertReading reading = readBoxes(dialog);
  setText(dialog, IDC_INSERT_PROBLEM, reading.refusal);
  if (!reading.accepted()) {
    SetFocus(GetDlgItem(dialog, reading.durationAccepted ? IDC_INSERT_ALPHA : IDC_INSERT_SECONDS));
    return;
  }
  const std::string text = dialogItemTextUtf8(dialog, IDC_INSERT_TEXT, RecordOptions::MaxTitleBytes);
  if (!insertTextFrame(run, text, reading)) return;
  setText(dialog, IDOK, insertButtonText(run.insertCount));
  SetDlgItemTextW(dialog, IDC_INSERT_TEXT, L"");
  SetFocus(GetDlgItem(dialog, IDC_INSERT_TEXT));
}

void fillControls(HWND dialog, const RecordingRun& run) {
  const std::unique_ptr<wchar_t[]> title = toWide(InsertText::DialogTitle);
  if (title) SetWindowTextW(dialog, title.get());
  setText(dialog, IDC_INSERT_DURATION_LABEL, InsertText::Duration);
  setText(dialog, IDC_INSERT_ALPHA_LABEL, InsertText::Alpha);
  setText(dialog, IDCANCEL, InsertText::Close);
  setText(dialog, IDOK, insertButtonText(run.insertCount));
  const InsertBoxes boxes = insertBoxesFor(run.insertDurationMs, run.insertAlpha);
  setText(dialog, IDC_INSERT_SECONDS, boxes.seconds);
  setText(dialog, IDC_INSERT_ALPHA, boxes.alpha);
}

}  // namespace

void runInsertDialog(HINSTANCE instance, HWND owner, RecordingRun& run) {
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_INSERT_TEXT_FRAME), owner, insertDialogProc,
                  reinterpret_cast<LPARAM>(&run));
}

INT_PTR CALLBACK insertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    fillControls(dialog, *reinterpret_cast<RecordingRun*>(lParam));
    SetFocus(GetDlgItem(dialog, IDC_INSERT_TEXT));
    // The focus is set.
    return FALSE;
  }
  RecordingRun* run = runOf(dialog);
  if (run == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_INSERT_ALPHA:
    case IDC_INSERT_SECONDS:
      if (HIWORD(wParam) == EN_CHANGE) onBoxChange(dialog, *run);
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
