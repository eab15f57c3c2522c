// CursorImage and its conversion: XFixesGetCursorImage on change events, and
// a premultiplied "over" onto the frame.
#include "x11/platform/cursor_image.h"

#include <algorithm>

#include "x11/platform/error_trap.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace vistrel {

CursorPicture cursorPictureFromXFixes(const unsigned long* pixels, int width, int height, int hotSpotX, int hotSpotY) {
  CursorPicture picture;
  if (pixels == nullptr || width < 1 || height < 1 || width > MaxCursorSide || height > MaxCursorSide) return picture;
  // The hot spot must be a pixel of the picture: with width 16, 15 passes and 16 gives the empty
  // picture.
  if (hotSpotX < 0 || hotSpotY < 0 || hotSpotX >= width || hotSpotY >= height) return picture;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  picture.premultiplied.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word = static_cast<std::uint32_t>(pixels[i] & 0xFFFFFFFFul);
    // A colour above its alpha is not premultiplied ARGB; held to the alpha,
    // it cannot brighten what lies beneath beyond white.
    const std::uint32_t alpha = word >> 24;
    // For the word 0x80FF4000 alpha is 0x80, so red drops from 0xFF to 0x80, green stays 0x40, and
    // 0x80804000 is stored.
    std::uint32_t red = std::min((word >> 16) & 0xFF, alpha);
    std::uint32_t green = std::min((word >> 8) & 0xFF, alpha);
    std::uint32_t blue = std::min(word & 0xFF, alpha);
    picture.premultiplied[i] = (alpha << 24) | (red << 16) | (green << 8) | blue;
  }
  picture.width = width;
  picture.height = height;
  picture.hotSpotX = hotSpotX;
  picture.hotSpotY = hotSpotY;
  return picture;
}

namespace {

// (value × weight) / 255 rounded, exact for 0..255 × 0..255.
inline std::uint32_t scale255(std::uint32_t value, std::uint32_t weight) {
  // Adding 128 rounds to nearest, and folding in the high byte turns the division by 256 into one
  // by 255. For 200 and 127: 25400 + 128 = 25528, plus 99 is 25627, shifted 100 (25400 / 255 is
  // 99.6).
  const std::uint32_t product = value * weight + 128;
  return (product + (product >> 8)) >> 8;
}

}  // namespace

void drawCursorPicture(PixelBitmap& frame, const CursorPicture& picture, int x, int y) {
  if (!hasPixels(&frame) || picture.width < 1 || picture.height < 1) return;
  // In 64 bits: x and y come from the pointer and the area and may be far
  // off the frame.
  const long long originX = static_cast<long long>(x) - picture.hotSpotX;
  const long long originY = static_cast<long long>(y) - picture.hotSpotY;
  // The bounds count in picture columns and rows. With x = 2 and hotSpotX = 5 originX is -3, so
  // drawing starts at picture column 3, which lands on frame column 0. A picture wholly off the
  // frame gives last <= first, and the loops do not run.
  const long long firstColumn = std::max<long long>(0, -originX);
  const long long lastColumn = std::min<long long>(picture.width, frame.getWidth() - originX);
  const long long firstRow = std::max<long long>(0, -originY);
  const long long lastRow = std::min<long long>(picture.height, frame.getHeight() - originY);
  for (long long row = firstRow; row < lastRow; ++row) {
    // Shifted by originX so that one column index serves both dest and source.
    Pixel* dest = rowAddress(frame, static_cast<int>(originY + row)) + originX;
    const std::uint32_t* source = picture.premultiplied.data() + row * picture.width;
    for (long long column = firstColumn; column < lastColumn; ++column) {
      const std::uint32_t cursor = source[column];
      const std::uint32_t alpha = cursor >> 24;
      if (alpha == 0 && (cursor & 0xFFFFFF) == 0) continue;
      const Pixel under = dest[column];
      // The cursor's colours already carry their alpha, so only the pixel beneath is scaled. With
      // alpha 128, cursor red 100 and 200 beneath, keep is 127 and red becomes 100 + 100 = 200.
      const std::uint32_t keep = 255 - alpha;
      const std::uint32_t red =
          std::min<std::uint32_t>(255, ((cursor >> 16) & 0xFF) + scale255((under >> 16) & 0xFF, keep));
      const std::uint32_t green =
          std::min<std::uint32_t>(255, ((cursor >> 8) & 0xFF) + scale255((under >> 8) & 0xFF, keep));
      const std::uint32_t blue = std::min<std::uint32_t>(255, (cursor & 0xFF) + scale255(under & 0xFF, keep));
      dest[column] = (under & 0xFF000000u) | (red << 16) | (green << 8) | blue;
    }
  }
}

CursorImage::CursorImage(Display* display) : display(display) {
  int errorBase = 0;
  if (XFixesQueryExtension(display, &eventBase, &errorBase) == False) return;
  int major = 0, minor = 0;
  // Version 2 brought cursor change notification; asking is also what the
  // extension needs before any of its requests.
  if (XFixesQueryVersion(display, &major, &minor) == 0 || major < 2) return;
  // Set before refresh, which does nothing while it is false.
  hasXFixes = true;
  // Selected before the first fetch, so a change between the two still brings an event; the other
  // way round it could be missed.
  XFixesSelectCursorInput(display, DefaultRootWindow(display), XFixesDisplayCursorNotifyMask);
  refresh();
}

CursorImage::~CursorImage() {
  if (hasXFixes) {
    // Keeps an error from the deselection away from the program's handler; the trap's destructor
    // waits for outstanding answers.
    X11ErrorTrap trap(display);
    XFixesSelectCursorInput(display, DefaultRootWindow(display), 0);
  }
}

bool CursorImage::handleEvent(const XEvent& event) {
  if (!hasXFixes || event.type != eventBase + XFixesCursorNotify) return false;
  refresh();
  return true;
}

void CursorImage::refresh() {
  if (!hasXFixes) return;
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  // A failed fetch keeps the former picture, whereas an image the conversion rejects replaces it
  // with an empty one.
  if (image == nullptr) return;
  current = cursorPictureFromXFixes(image->pixels, image->width, image->height, image->xhot, image->yhot);
  XFree(image);
}

}  // namespace vistrel
