// A bitmap whose pixels are a Windows DIB section selected into its own
// memory device context, so that GDI (screen grabs, cursor icons) and the
// program's pixel operations draw into the same memory. Windows only.
#pragma once

#include <windows.h>

#include "raster/pixel_bitmap.h"

namespace vistrel {

class ScreenBitmap final : public PixelBitmap {
 public:
  // Top-down 32-bit section, rows padded to a multiple of 4 pixels. A 0 x 0
  // bitmap has a device context and no pixels.
  ScreenBitmap(int width, int height);
  ~ScreenBitmap() override;
  ScreenBitmap(const ScreenBitmap&) = delete;
  ScreenBitmap& operator=(const ScreenBitmap&) = delete;

  Pixel* getBits() const override { return bits; }
  int getWidth() const override { return width; }
  int getHeight() const override { return height; }
  // The section's width, not the logical one: a section kept through a
  // shrinking resize keeps its wider rows.
  int getRowSpan() const override { return allocWidth; }
  // Keeps the section when the new size fits in it; replaces it otherwise.
  bool resize(int newWidth, int newHeight) override;
  DeviceContext getDC() const override { return dc; }

 private:
  // Creates a section of allocWidth x allocHeight and selects it into dc.
  void createSection();
  void releaseSection();

  int width = 0;
  int height = 0;
  HDC dc = nullptr;
  Pixel* bits = nullptr;
  int allocWidth = 0;
  int allocHeight = 0;
  HBITMAP section = nullptr;
  HGDIOBJ previousObject = nullptr;
};

}  // namespace vistrel
