// The mouse cursor of whatever client is under the pointer, as XFixes
// reports it, and its drawing onto captured frames. A grab of the root
// window never contains the cursor (the server draws it apart), so it is put
// in afterwards, as on Windows.
#pragma once

#include "x11/platform/xlib_types.h"

#include <cstdint>
#include <vector>

#include "raster/pixel_bitmap.h"

namespace vistrel {

// A cursor picture: premultiplied ARGB words (0xAARRGGBB, each colour
// already multiplied by alpha, unlike Pixel), width x height top row first,
// and the hot spot inside it. Empty (0 x 0) when there is no cursor to draw.
struct CursorPicture {
  int width = 0;
  int height = 0;
  int hotSpotX = 0;
  int hotSpotY = 0;
  std::vector<std::uint32_t> premultiplied;
};

// XFixes hands each pixel in an unsigned long, whose low 32 bits hold the
// premultiplied ARGB word (the high ones are unused on 64-bit systems and
// may hold anything). Sizes outside 1..MaxCursorSide, or a hot spot outside
// the picture, give an empty picture: a server may answer anything.
constexpr int MaxCursorSide = 1024;
CursorPicture cursorPictureFromXFixes(const unsigned long* pixels, int width, int height, int hotSpotX, int hotSpotY);

// Puts picture onto frame with its hot spot at (x, y), frame coordinates,
// as "over" with premultiplied colours: frame = cursor + frame × (255 −
// alpha) / 255 per channel. What lies outside the frame is left out; the
// frame's alpha byte is left as it was.
void drawCursorPicture(PixelBitmap& frame, const CursorPicture& picture, int x, int y);

// The present cursor of the display. It is fetched once, then again only
// when XFixes says the cursor changed (the events go to whoever reads the
// display's events, which passes them to handleEvent). Without XFixes (or
// before any image could be fetched) the picture stays empty and nothing is
// drawn. User-interface thread only.
class CursorImage {
 public:
  explicit CursorImage(Display* display);
  ~CursorImage();
  CursorImage(const CursorImage&) = delete;
  CursorImage& operator=(const CursorImage&) = delete;

  bool available() const { return hasXFixes; }
  // True when event was XFixes' cursor notification, after fetching the new
  // image.
  bool handleEvent(const XEvent& event);
  // Fetches the image now.
  void refresh();
  const CursorPicture& picture() const { return current; }

 private:
  Display* display;
  bool hasXFixes = false;
  int eventBase = 0;
  CursorPicture current;
};

}  // namespace vistrel
