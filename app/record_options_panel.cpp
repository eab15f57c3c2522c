// The record options panel's dialog procedure: it shows RecordOptions in the
// controls of the panel when the panel is created, keeps the dependent
// controls enabled with their check boxes, and reads everything back when
// the panel is destroyed.
#include "app/record_options_panel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "resources/resource_ids.h"
#include "winsupport/utf8_conversion.h"
#include "winsupport/utf8_win32.h"

namespace vistrel {

namespace {

RecordOptions* target = nullptr;

// The text shown in an empty title box; left unchanged it stores no title.
constexpr char TitlePlaceholder[] = "Title";

// The largest repeat count a GIF's loop block can carry.
constexpr unsigned long MaxRepeatCount = 65535;

// Bytes read from a number box; more than any number worth typing there.
constexpr std::size_t NumberTextBytes = 63;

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

// The control's text as UTF-8, cut to maxBytes.
std::string controlText(HWND panel, int control, std::size_t maxBytes) {
  HWND window = GetDlgItem(panel, control);
  const int units = GetWindowTextLengthW(window);
  if (units <= 0) return std::string();
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[units + 1]);
  if (!wide) return std::string();
  GetWindowTextW(window, wide.get(), units + 1);
  std::string text(maxBytes + 1, '\0');
  const int length = wideToUtf8Cut(wide.get(), text.data(), static_cast<int>(text.size()));
  text.resize(length > 0 ? length : 0);
  return text;
}

void setControlText(HWND panel, int control, const std::string& utf8) {
  const std::unique_ptr<wchar_t[]> wide = toWide(utf8.c_str());
  if (wide) SetDlgItemTextW(panel, control, wide.get());
}

// The longest start of text that is a decimal number: blanks, a sign,
// digits with at most one point, and an exponent only when digits follow it.
// strtod alone would also take hexadecimal numbers, "inf" and "nan".
std::string decimalPrefix(const std::string& text) {
  const auto isDigit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  std::size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string::npos) return std::string();
  const std::size_t start = at;
  if (text[at] == '+' || text[at] == '-') ++at;
  bool digits = false;
  for (; isDigit(at); ++at) digits = true;
  if (at < text.size() && text[at] == '.') {
    ++at;
    for (; isDigit(at); ++at) digits = true;
  }
  if (!digits) return std::string();
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (isDigit(exponent)) {
      at = exponent;
      while (isDigit(at)) ++at;
    }
  }
  return text.substr(start, at - start);
}

// Seconds as typed (a decimal number; anything else reads as 0) in whole
// milliseconds, truncated toward zero. A product within a hair of a whole
// number is taken as that number, so that 2.3 gives 2300 and not the 2299
// its binary form would truncate to; values beyond int are clamped.
int readMilliseconds(HWND panel, int control) {
  const std::string text = controlText(panel, control, NumberTextBytes);
  const double product = std::strtod(decimalPrefix(text).c_str(), nullptr) * 1000.0;
  const double nearest = std::round(product);
  const double whole =
      std::fabs(product - nearest) < 1e-6 * std::fmax(1.0, std::fabs(nearest)) ? nearest : std::trunc(product);
  if (whole >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (whole <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(whole);
}

// Reads the repeat count as an unsigned decimal number (leading blanks and
// a plus sign allowed, the digits then taken up to the first other
// character). False when the text does not begin with one, a minus sign
// included.
bool readRepeatCount(HWND panel, unsigned long* count) {
  const std::string text = controlText(panel, IDC_GIF_REPEAT_COUNT, NumberTextBytes);
  std::size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string::npos) return false;
  if (text[at] == '+') ++at;
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
  unsigned long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Saturates: every value above the limit ends up as 0 anyway.
    value = value > MaxRepeatCount ? value : value * 10 + static_cast<unsigned long>(text[at] - '0');
  }
  *count = value;
  return true;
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
  char count[16];
  std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(options.gifloopcnt));
  SetDlgItemTextA(panel, IDC_GIF_REPEAT_COUNT, count);
  ShowWindow(GetDlgItem(panel, IDC_WEBM_OPTIONS), SW_HIDE);
}

void readControls(HWND panel, RecordOptions& options) {
  options.prefs = 0;
  for (const CheckBoxBit& box : CheckBoxes) {
    if (isChecked(panel, box.control)) options.prefs |= box.bit;
  }
  options.titlems = readMilliseconds(panel, IDC_TITLE_SECONDS);
  options.stopafter = readMilliseconds(panel, IDC_STOP_SECONDS);
  options.title = controlText(panel, IDC_TITLE_TEXT, RecordOptions::MaxTitleBytes);
  if (options.title == TitlePlaceholder) options.title.clear();
  unsigned long count = 0;
  if (readRepeatCount(panel, &count)) {
    options.gifloopcnt = (count < 1 || count > MaxRepeatCount) ? 0 : static_cast<int>(count);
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
