// ScreenBitmap under Wine: section geometry, the no-shrink rule, and a real
// grab of the screen through its device context.
#include <windows.h>

#include <climits>

#include <gtest/gtest.h>

#include "windows/screen_bitmap.h"

namespace vistrel {
namespace {

TEST(ScreenBitmap, RowSpanIsAMultipleOfFourAndShrinkKeepsTheSection) {
  ScreenBitmap bitmap(5, 3);
  ASSERT_NE(bitmap.getDC(), nullptr);
  ASSERT_NE(bitmap.getBits(), nullptr);
  EXPECT_EQ(bitmap.getRowSpan(), 8);
  Pixel* const original = bitmap.getBits();

  EXPECT_FALSE(bitmap.resize(5, 3));
  EXPECT_TRUE(bitmap.resize(7, 2));
  EXPECT_EQ(bitmap.getBits(), original);
  EXPECT_EQ(bitmap.getRowSpan(), 8);
  EXPECT_EQ(bitmap.getWidth(), 7);
  EXPECT_EQ(bitmap.getHeight(), 2);

  EXPECT_TRUE(bitmap.resize(9, 3));
  EXPECT_EQ(bitmap.getRowSpan(), 12);
  EXPECT_NE(bitmap.getBits(), nullptr);
  bitmap.getBits()[12 * 3 - 1] = 0xFFFFFFFF;  // the last pixel is inside the new section
}

TEST(ScreenBitmap, ZeroSizeHasADeviceContextButNoPixels) {
  ScreenBitmap bitmap(0, 0);
  EXPECT_NE(bitmap.getDC(), nullptr);
  EXPECT_EQ(bitmap.getBits(), nullptr);
  EXPECT_EQ(bitmap.getWidth(), 0);
  EXPECT_EQ(bitmap.getHeight(), 0);
  EXPECT_TRUE(bitmap.resize(4, 4));
  EXPECT_NE(bitmap.getBits(), nullptr);
}

TEST(ScreenBitmap, WidthsAtTheEndOfTheIntRangeGetNoSection) {
  // Rounding such a width up to a multiple of 4 would overflow int.
  ScreenBitmap bitmap(INT_MAX, 1);
  EXPECT_NE(bitmap.getDC(), nullptr);
  EXPECT_EQ(bitmap.getBits(), nullptr);
  EXPECT_EQ(bitmap.getWidth(), 0);
  EXPECT_TRUE(bitmap.resize(4, 4));
  EXPECT_FALSE(bitmap.resize(INT_MAX - 1, 2));
  EXPECT_EQ(bitmap.getBits(), nullptr);
  EXPECT_EQ(bitmap.getWidth(), 0);
  EXPECT_EQ(bitmap.getHeight(), 0);
}

TEST(ScreenBitmap, GdiAndPixelAccessShareMemory) {
  ScreenBitmap bitmap(6, 4);
  HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x40, 0x80));
  RECT all = {0, 0, 6, 4};
  FillRect(bitmap.getDC(), &all, brush);
  DeleteObject(brush);
  GdiFlush();
  EXPECT_EQ(bitmap.getBits()[0] & 0xFFFFFF, 0x204080u);
  EXPECT_EQ(bitmap.getBits()[3 * 8 + 5] & 0xFFFFFF, 0x204080u);
}

// Shows a window of one colour and grabs the screen beneath it the way the
// capture loop does.
TEST(ScreenBitmap, GrabsTheScreenWithBitBlt) {
  const COLORREF colour = RGB(0x12, 0x34, 0x56);
  HBRUSH brush = CreateSolidBrush(colour);
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = brush;
  windowClass.lpszClassName = L"VistrelScreenBitmapTest";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 100, 100, 64, 64,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  UpdateWindow(window);

  ScreenBitmap bitmap(16, 16);
  bool matched = false;
  // The window may take a while to reach the screen on a loaded machine.
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while (!matched && GetTickCount64() < deadline) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    BitBlt(bitmap.getDC(), 0, 0, 16, 16, screen, 124, 124, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    matched = true;
    for (int i = 0; i < 16 && matched; ++i)
      for (int j = 0; j < 16; ++j)
        if ((bitmap.getBits()[i * bitmap.getRowSpan() + j] & 0xFFFFFF) != 0x123456) matched = false;
    if (!matched) Sleep(20);
  }
  EXPECT_TRUE(matched) << "first pixel 0x" << std::hex << bitmap.getBits()[0];
  DestroyWindow(window);
  DeleteObject(brush);
}

}  // namespace
}  // namespace vistrel
