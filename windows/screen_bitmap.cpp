// ScreenBitmap: a DIB section in a memory DC, grown but never shrunk.
#include "windows/screen_bitmap.h"

#include <climits>

namespace vistrel {

namespace {

// Widths within 3 of the end of the int range have no multiple of 4 above
// them in int; they answer 0, which leaves the bitmap without a section.
int roundUpToFour(int pixels) { return pixels > INT_MAX - 3 ? 0 : (pixels + 3) & ~3; }

}  // namespace

ScreenBitmap::ScreenBitmap(int newWidth, int newHeight) {
  dc = CreateCompatibleDC(nullptr);
  if (dc != nullptr) resize(newWidth, newHeight);
}

ScreenBitmap::~ScreenBitmap() {
  releaseSection();
  if (dc != nullptr) DeleteDC(dc);
}

void ScreenBitmap::createSection() {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = allocWidth;
  info.bmiHeader.biHeight = -allocHeight;  // negative: rows stored top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* sectionBits = nullptr;
  section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
  if (section == nullptr) {
    width = height = 0;
    bits = nullptr;
    return;
  }
  bits = static_cast<Pixel*>(sectionBits);
  previousObject = SelectObject(dc, section);
}

void ScreenBitmap::releaseSection() {
  if (previousObject != nullptr && dc != nullptr) SelectObject(dc, previousObject);
  previousObject = nullptr;
  if (section != nullptr) DeleteObject(section);
  section = nullptr;
  bits = nullptr;
}

bool ScreenBitmap::resize(int newWidth, int newHeight) {
  if (dc == nullptr) {
    width = height = 0;
    bits = nullptr;
    return false;
  }
  if (newWidth == width && newHeight == height) return false;
  width = newWidth;
  height = newHeight;
  if (newWidth != 0 && newHeight != 0 && newWidth <= allocWidth && newHeight <= allocHeight && bits != nullptr) {
    return true;
  }
  allocWidth = roundUpToFour(newWidth);
  allocHeight = newHeight;
  releaseSection();
  if (allocWidth <= 0 || newHeight <= 0) {
    // No pixels: report an empty bitmap rather than a size without memory.
    width = height = 0;
    allocWidth = allocHeight = 0;
    return false;
  }
  createSection();
  return true;
}

}  // namespace vistrel
