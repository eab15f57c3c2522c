// The record options panel's dialog procedure: the Win32 calls for the
// options' fields and rules of record_option_fields.h. It shows
// RecordOptions in the controls of the panel when the panel is created,
// keeps the dependent controls enabled with their check boxes, says under
// the boxes why a number is not used, and reads everything back when the
// panel is destroyed.
#include "windows/record_options_panel.h"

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

RecordOptions* target = nullptr;
// Raised while the panel fills its boxes, whose change notifications would
// judge half-filled boxes.
bool filling = false;

// The check boxes' controls, for the bits of OptionCheckBoxes.
struct CheckBoxControl {
  std::uint32_t bit;
  int control;
};
constexpr CheckBoxControl CheckBoxControls[] = {
    {RecordPrefs::TitleFrame, IDC_TITLE_FRAME},   {RecordPrefs::ElapsedTime, IDC_ELAPSED_TIME},
    {RecordPrefs::MousePress, IDC_MOUSE_PRESS},   {RecordPrefs::BigFont, IDC_BIG_FONT},
    {RecordPrefs::PauseHotkey, IDC_PAUSE_HOTKEY}, {RecordPrefs::GifTransparency, IDC_GIF_TRANSPARENCY},
    {RecordPrefs::AutoStop, IDC_AUTO_STOP},       {RecordPrefs::ExactColours, IDC_EXACT_COLOURS},
};

int checkBoxControl(std::uint32_t bit) {
  for (const CheckBoxControl& box : CheckBoxControls) {
    if (box.bit == bit) return box.control;
  }
  return 0;
}

struct DependentControlId {
  DependentControl control;
  int id;
};
constexpr DependentControlId DependentControls[] = {
    {DependentControl::TitleSeconds, IDC_TITLE_SECONDS},
    {DependentControl::BigFont, IDC_BIG_FONT},
    {DependentControl::TitleText, IDC_TITLE_TEXT},
    {DependentControl::StopSeconds, IDC_STOP_SECONDS},
    {DependentControl::StopSecondsLabel, IDC_STOP_SECONDS_LABEL},
};

// The labels that are not check boxes.
struct LabelText {
  int control;
  const char* text;
};
constexpr LabelText Labels[] = {
    {IDC_DISPLAY_GROUP, PanelText::DisplayGroup},        {IDC_TITLE_SECONDS_LABEL, PanelText::TitleSecondsUnit},
    {IDC_GIF_REPEAT_LABEL, PanelText::RepeatCountLabel}, {IDC_STOP_SECONDS_LABEL, PanelText::StopSecondsUnit},
    {IDC_WEBM_OPTIONS, PanelText::WebmOptions},
};

bool isChecked(HWND panel, int control) { return IsDlgButtonChecked(panel, control) == BST_CHECKED; }

std::uint32_t checkedBits(HWND panel) {
  std::uint32_t bits = 0;
  for (const CheckBoxControl& box : CheckBoxControls) {
    if (isChecked(panel, box.control)) bits |= box.bit;
  }
  return bits;
}

// Enables the controls that follow a check box as the boxes now stand.
void enableDependentControls(HWND panel) {
  const std::uint32_t bits = checkedBits(panel);
  for (const DependentControlId& dependent : DependentControls) {
    EnableWindow(GetDlgItem(panel, dependent.id), controlEnabled(dependent.control, bits));
  }
}

void setControlText(HWND panel, int control, const std::string& utf8) {
  const std::unique_ptr<wchar_t[]> wide = toWide(utf8.c_str());
  if (wide) SetDlgItemTextW(panel, control, wide.get());
}

PanelBoxes readBoxes(HWND panel) {
  PanelBoxes boxes;
  boxes.titleSeconds = dialogItemTextUtf8(panel, IDC_TITLE_SECONDS, NumberBoxBytes);
  boxes.stopSeconds = dialogItemTextUtf8(panel, IDC_STOP_SECONDS, NumberBoxBytes);
  boxes.repeatCount = dialogItemTextUtf8(panel, IDC_GIF_REPEAT_COUNT, NumberBoxBytes);
  boxes.title = dialogItemTextUtf8(panel, IDC_TITLE_TEXT, RecordOptions::MaxTitleBytes);
  return boxes;
}

void showRefusal(HWND panel) { setControlText(panel, IDC_OPTIONS_PROBLEM, panelRefusal(readBoxes(panel))); }

void fillControls(HWND panel, const RecordOptions& options) {
  filling = true;
  for (const LabelText& label : Labels) setControlText(panel, label.control, label.text);
  for (const OptionCheckBox& box : OptionCheckBoxes) {
    const int control = checkBoxControl(box.bit);
    setControlText(panel, control, box.text);
    CheckDlgButton(panel, control, (options.prefs & box.bit) ? BST_CHECKED : BST_UNCHECKED);
  }
  enableDependentControls(panel);
  const PanelBoxes boxes = panelBoxesFor(options);
  setControlText(panel, IDC_TITLE_SECONDS, boxes.titleSeconds);
  setControlText(panel, IDC_STOP_SECONDS, boxes.stopSeconds);
  setControlText(panel, IDC_TITLE_TEXT, boxes.title);
  ShowWindow(GetDlgItem(panel, IDC_WEBM_OPTIONS), SW_HIDE);
  // The repeat count last: a filled count means a filled panel.
  setControlText(panel, IDC_GIF_REPEAT_COUNT, boxes.repeatCount);
  filling = false;
  showRefusal(panel);
}

void onCommand(HWND panel, int control, int notification) {
  switch (control) {
    case IDC_AUTO_STOP:
      enableDependentControls(panel);
      break;
    case IDC_TITLE_FRAME:
      enableDependentControls(panel);
      if (isChecked(panel, IDC_TITLE_FRAME)) SetFocus(GetDlgItem(panel, IDC_TITLE_TEXT));
      break;
    case IDC_TITLE_TEXT:
      // Typing then replaces the placeholder or the old title.
      if (notification == EN_SETFOCUS) SendDlgItemMessageA(panel, IDC_TITLE_TEXT, EM_SETSEL, 0, -1);
      break;
    case IDC_TITLE_SECONDS:
    case IDC_STOP_SECONDS:
    case IDC_GIF_REPEAT_COUNT:
      if (notification == EN_CHANGE && !filling) showRefusal(panel);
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
      *target = optionsFromPanel(*target, checkedBits(panel), readBoxes(panel));
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace vistrel
