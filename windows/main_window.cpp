// MainWindow's geometry and the parts of it that follow the run: the title,
// the status line, which controls show, and the window region.
#include "windows/main_window.h"

#include <cstdio>
#include <memory>
#include <new>

#include "system/utf8_conversion.h"
#include "windows/resources/resource_ids.h"
#include "windows/screen_bitmap.h"

namespace vistrel {

namespace {

// The capture size of a frame control that cannot be measured: that of a
// 320 x 240 frame.
constexpr CaptureSize UnmeasuredCaptureSize = {318, 238};

// The controls of the bar that share its left part with the status line.
constexpr int BarControls[] = {IDC_MAX_FPS_LABEL, IDC_MAX_FPS,        IDC_SIZE_LABEL,
                               IDC_CAPTURE_WIDTH, IDC_CAPTURE_HEIGHT, IDC_SIZE_TIMES_LABEL};

// How close the bar's controls may come to the Record button.
constexpr int BarClearance = 4;

// The nothrow form gives a null pointer when there is no memory for the object. The constructor
// below hands this function to the controller.
std::unique_ptr<PixelBitmap> makeScreenBitmap(int width, int height) {
  return std::unique_ptr<PixelBitmap>(new (std::nothrow) ScreenBitmap(width, height));
}

std::wstring windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  // One place more than the length, because GetWindowTextW also writes a terminating null that its
  // result does not count: "318" needs 4 places, 3 are reported copied, and the resize drops the
  // null so that comparisons hold.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(copied > 0 ? copied : 0);
  return text;
}

}  // namespace

std::wstring windowTextFromUtf8(const std::string& text) { return utf8ToWideText(text); }

void setWindowTextIfChanged(HWND window, const std::string& text) {
  const std::wstring wide = windowTextFromUtf8(text);
  if (windowText(window) != wide) SetWindowTextW(window, wide.c_str());
}

// Members are initialised in the order the class declares them, so controller exists before run is
// bound to the controller's own run.
MainWindow::MainWindow(HINSTANCE programInstance, const SettingsFile& settingsFile)
    : instance(programInstance),
      settings(settingsFile),
      controller(*this, settingsFile, makeScreenBitmap),
      run(controller.run()) {}

RECT MainWindow::captureFrameRect() const {
  RECT frame = {};
  GetWindowRect(control(IDC_CAPTURE_FRAME), &frame);
  return frame;
}

CaptureSize MainWindow::captureSize() const {
  RECT frame = {};
  if (!GetWindowRect(control(IDC_CAPTURE_FRAME), &frame)) return UnmeasuredCaptureSize;
  // The frame line takes one pixel on each side, the same inset that rebuildRegion gives the hole.
  return CaptureSize{frame.right - frame.left - 2, frame.bottom - frame.top - 2};
}

void MainWindow::saveFrameRect() { savedFrameRect = captureFrameRect(); }

// Needs an earlier saveFrameRect. The frame is anchored to all four window edges, so moving or
// growing the window changes the frame by the same amount. With the frame saved at left 100 and
// now at 104, a window at 96 goes to 92; if the frame grew from 320 to 328 wide, a window 340 wide
// becomes 332.
void MainWindow::restoreFrameRect() {
  const RECT now = captureFrameRect();
  RECT window = {};
  GetWindowRect(mainWindow, &window);
  const int left = window.left + (savedFrameRect.left - now.left);
  const int top = window.top + (savedFrameRect.top - now.top);
  const int width =
      (window.right - window.left) + (savedFrameRect.right - savedFrameRect.left) - (now.right - now.left);
  const int height =
      (window.bottom - window.top) + (savedFrameRect.bottom - savedFrameRect.top) - (now.bottom - now.top);
  SetWindowPos(mainWindow, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::refreshLayout() {
  const bool settingsShown = shownControls.settingsShown;
  ShowWindow(control(IDC_STATUS), shownControls.statusShown ? SW_SHOWNA : SW_HIDE);
  const ResizerItem* record = resizer.findItem(IDC_RECORD);
  if (record != nullptr && record->currentRect.left >= 1) {
    // With the button's left edge at 200 the limit is 196: a control ending at 196 shows, one
    // ending at 197 is hidden.
    const LONG limit = record->currentRect.left - BarClearance;
    for (int id : BarControls) {
      const ResizerItem* item = resizer.findItem(id);
      const bool fits = item != nullptr && item->currentRect.right <= limit;
      ShowWindow(control(id), settingsShown && fits ? SW_SHOWNA : SW_HIDE);
    }
  }
  if (settingsShown) {
    const CaptureSize size = captureSize();
    char width[16];
    char height[16];
    std::snprintf(width, sizeof width, "%d", size.width);
    std::snprintf(height, sizeof height, "%d", size.height);
    // Writing an edit box sends EN_CHANGE at once. Without the raised count, onSizeBox could read
    // the new width beside the old height as typed input and resize the window.
    ++updatingFields;
    setWindowTextIfChanged(control(IDC_CAPTURE_WIDTH), width);
    setWindowTextIfChanged(control(IDC_CAPTURE_HEIGHT), height);
    --updatingFields;
  }
}

void MainWindow::rebuildRegion() {
  RECT window = {};
  GetWindowRect(mainWindow, &window);
  const RECT frame = captureFrameRect();
  // Window regions are measured from the window's top left corner, hence the subtractions for the
  // hole.
  HRGN outer = CreateRectRgn(0, 0, window.right - window.left, window.bottom - window.top);
  HRGN inner = CreateRectRgn(frame.left - window.left + 1, frame.top - window.top + 1, frame.right - window.left - 1,
                             frame.bottom - window.top - 1);
  if (outer != nullptr && inner != nullptr && CombineRgn(outer, outer, inner, RGN_DIFF) != ERROR) {
    // The window owns the region from here on.
    if (SetWindowRgn(mainWindow, outer, TRUE)) outer = nullptr;
  }
  // Still set only if the window did not take it; deleting a region the window owns would break
  // it.
  if (outer != nullptr) DeleteObject(outer);
  if (inner != nullptr) DeleteObject(inner);
}

}  // namespace vistrel
