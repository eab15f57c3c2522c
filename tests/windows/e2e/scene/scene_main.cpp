// A window of known content for the end-to-end tests: a borderless popup
// at a given place showing a numbered picture (see scene_picture.py, which
// draws the same pictures), stepping to the next picture on a timer or when
// told, and logging the mouse presses it receives, so a test can tell that
// a click went through the recorder's hole and that Wine saw the button.
//
//   vistrel_e2e_scene LEFT TOP WIDTH HEIGHT PERIOD_MS [CLICK_LOG]
//
// PERIOD_MS 0 keeps picture 0 until told otherwise. A posted WM_APP with
// wParam k shows picture k and stops the timer. A posted WM_APP + 1 with
// wParam n lays a square of n x n pixels of noise over the top-left corner,
// drawn anew for every picture (n 0 removes it): content that does not
// compress, for filling a disk quickly.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Colours of the cells; picture k differs from picture k - 1 in cell
// (k - 1) mod cellCount only, which has moved on to the next colour.
constexpr COLORREF cellColours[] = {
    RGB(200, 40, 40),  RGB(40, 200, 40),  RGB(40, 40, 200),   RGB(220, 220, 60),
    RGB(60, 220, 220), RGB(220, 60, 220), RGB(250, 250, 250), RGB(120, 120, 120),
};
constexpr int colourCount = 8;
constexpr int columns = 4;
constexpr int rows = 3;
constexpr int cellCount = columns * rows;
constexpr COLORREF background = RGB(16, 24, 64);

int picture = 0;
int period = 0;
int noiseSize = 0;
const char* clickLog = nullptr;

int cellColourIndex(int cell, int k) {
  // Cell c has been stepped once for every picture j in 1..k with
  // (j - 1) mod cellCount == c.
  const int steps = k > cell ? (k - 1 - cell) / cellCount + 1 : 0;
  return (cell + steps) % colourCount;
}

void paintPicture(HDC dc, int width, int height) {
  HBRUSH backgroundBrush = CreateSolidBrush(background);
  const RECT whole = {0, 0, width, height};
  FillRect(dc, &whole, backgroundBrush);
  DeleteObject(backgroundBrush);
  // Cells sit on a grid with an 8-pixel gutter of background around each.
  const int cellWidth = width / columns;
  const int cellHeight = height / rows;
  for (int cell = 0; cell < cellCount; ++cell) {
    const int column = cell % columns;
    const int row = cell / columns;
    const RECT r = {column * cellWidth + 8, row * cellHeight + 8, (column + 1) * cellWidth - 8,
                    (row + 1) * cellHeight - 8};
    HBRUSH brush = CreateSolidBrush(cellColours[cellColourIndex(cell, picture)]);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
}

// Pseudo-random pixels that follow from the picture number alone.
void paintNoise(HDC dc) {
  if (noiseSize <= 0) return;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(noiseSize) * static_cast<std::size_t>(noiseSize));
  std::uint32_t state = 2463534242u ^ static_cast<std::uint32_t>(picture) * 2654435761u;
  for (std::uint32_t& pixel : pixels) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    pixel = state & 0xFFFFFFu;
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = noiseSize;
  info.bmiHeader.biHeight = -noiseSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(noiseSize), static_cast<DWORD>(noiseSize), 0, 0, 0,
                    static_cast<UINT>(noiseSize), pixels.data(), &info, DIB_RGB_COLORS);
}

void logPress(const char* button, LPARAM position) {
  if (clickLog == nullptr) return;
  if (FILE* log = std::fopen(clickLog, "a")) {
    std::fprintf(log, "%s %d %d\n", button, static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
    std::fclose(log);
  }
}

LRESULT CALLBACK sceneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      // Painted off screen and put up in one copy, so a screen grab never
      // sees half a picture.
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
      HGDIOBJ old = SelectObject(memory, bitmap);
      paintPicture(memory, client.right, client.bottom);
      paintNoise(memory);
      BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      ++picture;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_APP:
      KillTimer(window, 1);
      picture = static_cast<int>(wParam);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_APP + 1:
      noiseSize = static_cast<int>(wParam);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      logPress("left", lParam);
      return 0;
    case WM_RBUTTONDOWN:
      logPress("right", lParam);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: vistrel_e2e_scene LEFT TOP WIDTH HEIGHT PERIOD_MS [CLICK_LOG]\n");
    return 2;
  }
  const int left = std::atoi(argv[1]);
  const int top = std::atoi(argv[2]);
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  period = std::atoi(argv[5]);
  if (argc > 6) clickLog = argv[6];

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = sceneProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"VistrelE2eScene";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"vistrel-e2e-scene", WS_POPUP | WS_VISIBLE, left, top,
                                width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return 1;
  if (period > 0) SetTimer(window, 1, static_cast<UINT>(period), nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
