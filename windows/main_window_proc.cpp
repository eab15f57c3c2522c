// The main window's message handling: initialisation and destruction with
// the settings, the region and the minimum size, moving by dragging, the
// frame-rate and size boxes, closing, and the commands, hot key and timer
// handed to the recording controller.
#include <windows.h>

#include <windowsx.h>

#include <algorithm>
#include <limits>
#include <string>

#include "recording/box_reading.h"
#include "windows/main_window.h"
#include "windows/resources/resource_ids.h"
#include "windows/support/utf8_dialogs.h"

namespace vistrel {

namespace {

constexpr int MinimumWindowWidth = 160;
constexpr int MinimumWindowHeight = 120;

struct Anchor {
  int id;
  float left, top, right, bottom;
};

// In the order the resizer is given them.
constexpr Anchor Anchors[] = {
    {IDC_CAPTURE_FRAME, 0, 0, 1, 1},    {IDC_MAX_FPS_LABEL, 0, 1, 0, 1},
    {IDC_MAX_FPS, 0, 1, 0, 1},          {IDC_CAPTURE_WIDTH, 0, 1, 0, 1},
    {IDC_CAPTURE_HEIGHT, 0, 1, 0, 1},   {IDC_SIZE_LABEL, 0, 1, 0, 1},
    {IDC_SIZE_TIMES_LABEL, 0, 1, 0, 1}, {IDC_STATUS, 0, 1, 1, 1},
    {IDC_RECORD, 1, 1, 1, 1},           {IDC_STOP, 1, 1, 1, 1},
    {IDC_INSERT, 1, 1, 1, 1},
};

MainWindow* windowOf(HWND dialog) { return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

std::string boxText(HWND dialog, int id) { return dialogItemTextUtf8(dialog, id, NumberBoxBytes); }

// Held to the range of int: typed sizes are not bounded.
int clampedSum(long long a, long long b, long long c) {
  const long long sum = a + b - c;
  return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void placeWindow(HWND window, const WindowPlacement& placement) {
  SetWindowPos(window, nullptr, placement.left, placement.top, clampedSum(placement.right, 0, placement.left),
               clampedSum(placement.bottom, 0, placement.top), SWP_NOZORDER | SWP_NOACTIVATE);
}

WindowPlacement placementOf(const RECT& rect) { return WindowPlacement{rect.left, rect.top, rect.right, rect.bottom}; }

WindowPlacement virtualScreen() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return WindowPlacement{left, top, clampedSum(left, GetSystemMetrics(SM_CXVIRTUALSCREEN), 0),
                         clampedSum(top, GetSystemMetrics(SM_CYVIRTUALSCREEN), 0)};
}

// A stored rectangle that leaves too little of the bar on the screen would
// lose the window for good (it is saved again at exit), so such a window is
// brought back on the screen. The check looks at the window the system made,
// which the minimum size may have made larger than the stored one.
void restorePlacement(MainWindow& window) {
  WindowPlacement placement;
  if (!loadWindowPlacement(window.settings, &placement)) return;
  placeWindow(window.mainWindow, placement);
  RECT placed = {};
  if (!GetWindowRect(window.mainWindow, &placed)) return;
  // The controls keep their distance from the bottom edge, so the bar's
  // height is the same at every size.
  const int barHeight = placed.bottom - window.captureFrameRect().bottom;
  const WindowPlacement onScreen = placeOnScreen(placementOf(placed), virtualScreen(), barHeight);
  if (formatWindowPlacement(onScreen) != formatWindowPlacement(placementOf(placed))) {
    placeWindow(window.mainWindow, onScreen);
  }
}

void initialise(MainWindow& window, HWND dialog) {
  window.mainWindow = dialog;
  HICON icon = LoadIconW(window.instance, MAKEINTRESOURCEW(IDI_VISTREL));
  SetClassLongPtrW(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
  window.resizer.init(dialog);
  for (const Anchor& anchor : Anchors) {
    window.resizer.addItemById(anchor.id, anchor.left, anchor.top, anchor.right, anchor.bottom);
  }
  ShowWindow(window.control(IDC_INSERT), SW_HIDE);
  SendMessageW(dialog, WM_SIZE, 0, 0);

  ++window.updatingFields;
  loadSettings(window.settings, window.run);
  SetDlgItemTextA(dialog, IDC_MAX_FPS, fieldText(MaxFpsField, window.run.maxfps).c_str());
  --window.updatingFields;

  window.controller.open();
  restorePlacement(window);
  window.refreshLayout();
}

void destroy(MainWindow& window) {
  window.controller.shutdown();
  RECT rect = {};
  GetWindowRect(window.mainWindow, &rect);
  if (!saveSettings(window.settings, WindowPlacement{rect.left, rect.top, rect.right, rect.bottom}, window.run)) {
    showProblem(nullptr, settingsNotSavedProblem(window.settings.path()), MB_ICONWARNING);
  }
  window.resizer.init(nullptr);
  window.mainWindow = nullptr;
}

void onSize(MainWindow& window, WPARAM kind) {
  if (kind == SIZE_MINIMIZED) return;
  window.resizer.resize();
  window.rebuildRegion();
  window.refreshLayout();
  InvalidateRect(window.mainWindow, nullptr, TRUE);
}

void onFrameRateBox(MainWindow& window) {
  if (window.updatingFields > 0) return;
  frameRateFromBox(boxText(window.mainWindow, IDC_MAX_FPS), &window.run.maxfps);
}

// Leaving the box shows the rate in force, which a typed rate outside the
// box's range is not.
void showFrameRateInForce(MainWindow& window) {
  const std::string inForce = fieldText(MaxFpsField, window.run.maxfps);
  if (boxText(window.mainWindow, IDC_MAX_FPS) == inForce) return;
  ++window.updatingFields;
  SetDlgItemTextA(window.mainWindow, IDC_MAX_FPS, inForce.c_str());
  --window.updatingFields;
}

// The whole window stays on its monitor's work area, however large the
// typed size.
void resizeToTypedSize(MainWindow& window, int addedWidth, int addedHeight) {
  RECT rect = {};
  GetWindowRect(window.mainWindow, &rect);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  WindowPlacement screen;
  if (GetMonitorInfoW(MonitorFromWindow(window.mainWindow, MONITOR_DEFAULTTONEAREST), &monitor)) {
    screen = WindowPlacement{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
  }
  const WindowPlacement placed =
      placeTypedSize(WindowPlacement{rect.left, rect.top, rect.right, rect.bottom}, addedWidth, addedHeight, screen,
                     MinimumWindowWidth, MinimumWindowHeight);
  SetWindowPos(window.mainWindow, nullptr, placed.left, placed.top, placed.right - placed.left,
               placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void onSizeBox(MainWindow& window) {
  if (window.run.state != RecorderState::Stopped || window.updatingFields > 0) return;
  const CaptureSize now = window.captureSize();
  const int width =
      captureDimensionFromBox(boxText(window.mainWindow, IDC_CAPTURE_WIDTH), MinimumTypedWidth, now.width);
  const int height =
      captureDimensionFromBox(boxText(window.mainWindow, IDC_CAPTURE_HEIGHT), MinimumTypedHeight, now.height);
  if (width == now.width && height == now.height) return;
  resizeToTypedSize(window, width - now.width, height - now.height);
}

void onCommand(MainWindow& window, int id, int notification) {
  switch (id) {
    case IDC_RECORD:
      if (notification == BN_CLICKED) window.controller.pressRecord();
      break;
    case IDC_STOP:
      if (notification == BN_CLICKED) window.controller.pressStop();
      break;
    case IDC_INSERT:
      if (notification == BN_CLICKED) window.controller.pressInsert();
      break;
    case IDC_MAX_FPS:
      if (notification == EN_CHANGE) onFrameRateBox(window);
      if (notification == EN_KILLFOCUS) showFrameRateInForce(window);
      break;
    case IDC_CAPTURE_WIDTH:
    case IDC_CAPTURE_HEIGHT:
      if (notification == EN_CHANGE) onSizeBox(window);
      // Leaving the box shows the size in force, which a typed size the
      // window cannot take is not.
      if (notification == EN_KILLFOCUS) window.refreshLayout();
      break;
    default:
      // Neither OK nor Cancel: Enter and Escape do nothing.
      break;
  }
}

void beginDrag(MainWindow& window) {
  SetCapture(window.mainWindow);
  // Where the press happened, not where the pointer is by the time the
  // press is handled: on a busy machine it may already have moved on, and
  // the window would then lag behind the pointer for the whole drag.
  const DWORD pressedAt = GetMessagePos();
  window.dragOrigin = POINT{GET_X_LPARAM(pressedAt), GET_Y_LPARAM(pressedAt)};
}

void dragStep(MainWindow& window) {
  if (GetCapture() != window.mainWindow) return;
  POINT cursor = {};
  GetCursorPos(&cursor);
  if (cursor.x == window.dragOrigin.x && cursor.y == window.dragOrigin.y) return;
  RECT rect = {};
  GetWindowRect(window.mainWindow, &rect);
  SetWindowPos(window.mainWindow, nullptr, rect.left + cursor.x - window.dragOrigin.x,
               rect.top + cursor.y - window.dragOrigin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  window.dragOrigin = cursor;
}

}  // namespace

INT_PTR CALLBACK mainWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO) {
    // Arrives before the dialog's initialisation too.
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    limits->ptMinTrackSize.x = MinimumWindowWidth;
    limits->ptMinTrackSize.y = MinimumWindowHeight;
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    initialise(*reinterpret_cast<MainWindow*>(lParam), dialog);
    // The dialog manager sets the default focus.
    return TRUE;
  }
  MainWindow* window = windowOf(dialog);
  if (window == nullptr || window->mainWindow == nullptr) return FALSE;
  switch (message) {
    case WM_SIZE:
      onSize(*window, wParam);
      return TRUE;
    case WM_COMMAND:
      onCommand(*window, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == CaptureTimerId) window->controller.tick();
      return TRUE;
    case WM_HOTKEY:
      if (static_cast<int>(wParam) == PauseHotkeyId && HIWORD(lParam) == PauseHotkeyKey &&
          LOWORD(lParam) == PauseHotkeyModifiers) {
        window->controller.pauseKeyPressed();
      }
      return TRUE;
    case WM_LBUTTONDOWN:
      beginDrag(*window);
      return TRUE;
    case WM_MOUSEMOVE:
      dragStep(*window);
      return TRUE;
    case WM_LBUTTONUP:
      if (GetCapture() == dialog) ReleaseCapture();
      return TRUE;
    case WM_CLOSE:
      // Closing during a recording stops it as Stop does, so that the file
      // is completed (and any problem with it told) before the window goes.
      if (window->controller.requestClose()) EndDialog(dialog, 0);
      return TRUE;
    case WM_DESTROY:
      destroy(*window);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace vistrel
