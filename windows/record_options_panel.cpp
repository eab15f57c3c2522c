// The record options panel's dialog procedure: it shows RecordOptions in the
// controls of the panel when the panel is created, keeps the dependent
// controls enabled with their check boxes, and reads everything back when
// the panel is destroyed.
#include "windows/record_options_panel.h"

#include <cstdio>
#include <memory>
#include <string>

#include "recording/box_reading.h"
#include "system/utf8_win32.h"
#include "windows/resources/resource_ids.h"
#include "windows/support/utf8_dialogs.h"

namespace vistrel {

namespace {

RecordOptions* target = nullptr;

// The text shown in an empty title box; left unchanged it stores no title.
constexpr char TitlePlaceholder[] = "Title";

// The largest repeat count a GIF's loop block can carry.
constexpr int MaxRepeatCount = 65535;

struct CheckBoxBit {
  int control;
  std::uint32_t bit;
};

constexpr CheckBoxBit CheckBoxes[] = {
    {IDC_TITLE_FRAME, RecordPrefs::TitleFrame},   {IDC_BIG_FONT, RecordPrefs::BigFont},
    {IDC_MOUSE_PRESS, RecordPrefs::MousePress},   {IDC_ELAPSED_TIME, RecordPrefs::ElapsedTime},
    {IDC_PAUSE_HOTKEY, RecordPrefs::PauseHotkey}, {IDC_GIF_TRANSPARENCY, RecordPrefs::GifTransparency},
    {IDC_AUTO_STOP, RecordPrefs::AutoStop},
};

// The controls that only matter with a title frame.
constexpr int TitleControls[] = {IDC_TITLE_SECONDS, IDC_BIG_FONT, IDC_TITLE_TEXT};
constexpr int StopControls[] = {IDC_STOP_SECONDS_LABEL, IDC_STOP_SECONDS};

bool isChecked(HWND panel, int control) { return IsDlgButtonChecked(panel, control) == BST_CHECKED; }

template <std::size_t Count>
void enableControls(HWND panel, const int (&controls)[Count], bool enabled) {
  for (int control : controls) EnableWindow(GetDlgItem(panel, control), enabled);
}

void setSecondsText(HWND panel, int control, int milliseconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", milliseconds / 1000.0);
  SetDlgItemTextA(panel, control, text);
}

void setControlText(HWND panel, int control, const std::string& utf8) {
  const std::unique_ptr<wchar_t[]> wide = toWide(utf8.c_str());
  if (wide) SetDlgItemTextW(panel, control, wide.get());
}

void fillControls(HWND panel, const RecordOptions& options) {
  for (const CheckBoxBit& box : CheckBoxes) {
    CheckDlgButton(panel, box.control, (options.prefs & box.bit) ? BST_CHECKED : BST_UNCHECKED);
  }
  enableControls(panel, StopControls, (options.prefs & RecordPrefs::AutoStop) != 0);
  setSecondsText(panel, IDC_TITLE_SECONDS, options.titlems);
  setSecondsText(panel, IDC_STOP_SECONDS, options.stopafter);
  setControlText(panel, IDC_TITLE_TEXT, options.title.empty() ? std::string(TitlePlaceholder) : options.title);
  enableControls(panel, TitleControls, (options.prefs & RecordPrefs::TitleFrame) != 0);
  // A negative stored count plays endlessly, as 0 does, and shows so; read
  // unsigned it would show as 4294967291.
  char count[16];
  std::snprintf(count, sizeof count, "%d", options.gifloopcnt < 0 ? 0 : options.gifloopcnt);
  SetDlgItemTextA(panel, IDC_GIF_REPEAT_COUNT, count);
  ShowWindow(GetDlgItem(panel, IDC_WEBM_OPTIONS), SW_HIDE);
}

void readControls(HWND panel, RecordOptions& options) {
  options.prefs = 0;
  for (const CheckBoxBit& box : CheckBoxes) {
    if (isChecked(panel, box.control)) options.prefs |= box.bit;
  }
  options.titlems = millisecondsFromBox(dialogItemTextUtf8(panel, IDC_TITLE_SECONDS, NumberBoxBytes));
  options.stopafter = millisecondsFromBox(dialogItemTextUtf8(panel, IDC_STOP_SECONDS, NumberBoxBytes));
  options.title = dialogItemTextUtf8(panel, IDC_TITLE_TEXT, RecordOptions::MaxTitleBytes);
  if (options.title == TitlePlaceholder) options.title.clear();
  // Text that does not read as an unsigned number leaves the count as it was.
  int count = 0;
  if (readUnsignedBox(dialogItemTextUtf8(panel, IDC_GIF_REPEAT_COUNT, NumberBoxBytes), &count)) {
    options.gifloopcnt = (count < 1 || count > MaxRepeatCount) ? 0 : count;
  }
}

void onCommand(HWND panel, int control, int notification) {
  switch (control) {
    case IDC_AUTO_STOP:
      enableControls(panel, StopControls, isChecked(panel, IDC_AUTO_STOP));
      break;
    case IDC_TITLE_FRAME: {
      const bool titleFrame = isChecked(panel, IDC_TITLE_FRAME);
      enableControls(panel, TitleControls, titleFrame);
      if (titleFrame) SetFocus(GetDlgItem(panel, IDC_TITLE_TEXT));
      break;
    }
    case IDC_TITLE_TEXT:
      // Typing then replaces the placeholder or the old title.
      if (notification == EN_SETFOCUS) SendDlgItemMessageA(panel, IDC_TITLE_TEXT, EM_SETSEL, 0, -1);
      break;
    default:
      break;
  }
}

}  // namespace

void setRecordOptionsPanelTarget(RecordOptions* options) { target = options; }

INT_PTR CALLBACK recordOptionsPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM) {
  if (target == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG:
      fillControls(panel, *target);
      break;
    case WM_COMMAND:
      onCommand(panel, LOWORD(wParam), HIWORD(wParam));
      break;
    case WM_DESTROY:
      readControls(panel, *target);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace vistrel
