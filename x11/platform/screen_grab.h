// The screen grab of the X11 front end: the root window's pixels under the
// capture area, through one MIT-SHM segment that is reused from grab to grab.
#pragma once

#include "x11/platform/xlib_types.h"

#include <cstddef>
#include <memory>

#include "raster/pixel_bitmap.h"
#include "recording/screen_rect.h"

namespace vistrel {

// Pixels are delivered as Vistrel's Pixel with alpha 0. On the usual 24-bit
// TrueColor root (32 bits a pixel, LSBFirst, red 0xFF0000, green 0xFF00, blue
// 0xFF) the server's bytes are already blue, green, red and a pad byte, so
// the copy into the frame only clears the pad byte, whose content the
// protocol leaves undefined (Xorg and Xvfb write 0 there). Alpha 0 is also
// what the Windows grab gives: BitBlt into a 32-bit DIB section writes 0
// into byte 3. Nothing downstream reads it (the GIF comparison masks it off,
// the capture stream keeps 16 bits of colour), but the same screen then
// gives the same frame on both systems. Other visuals are converted pixel by
// pixel through their channel masks.
//
// A frame made by makeSharedFrameBitmap is itself a shared segment, and an
// area wholly on the screen is read straight into it, without the copy. The
// server then writes only the depth's 24 bits (the plane mask covers no
// more) and the alpha byte keeps what the frame held there: 0 from the
// segment's creation, or what the overlays drew last. No output reads it.
//
// Uses the display it is given (GDK's in the window, one of its own on the
// command line) and never closes it; user-interface thread only.
class ShmScreenGrab {
 public:
  explicit ShmScreenGrab(Display* display);
  ~ShmScreenGrab();
  ShmScreenGrab(const ShmScreenGrab&) = delete;
  ShmScreenGrab& operator=(const ShmScreenGrab&) = delete;

  // Copies the screen under the area of frame's size whose top-left is
  // (left, top) into frame, filling every pixel: what lies off the screen is
  // black. False, with frame as it was, when the server refused the request
  // (the screen is read again on the next grab). The shared segment is
  // made on the first grab and again whenever the on-screen part of the
  // area changes size.
  bool grab(int left, int top, PixelBitmap& frame);

  // Whether grabs go through MIT-SHM (false: XGetImage, one reply a grab,
  // as on a remote display or a server without the extension).
  bool usesSharedMemory() const { return sharedMemory; }

  // The root window's size as last read (on construction, and again after a
  // refused grab, since the screen may have been resized).
  int screenWidth() const { return rootWidth; }
  int screenHeight() const { return rootHeight; }

 private:
  bool prepareSegment(int width, int height);
  void readRootSize();
  bool readInto(const ScreenRect& onScreen, PixelBitmap& frame, int frameX, int frameY);

  // The root window and the reused segment with its image (Xlib's types,
  // which cannot be declared without Xlib's headers).
  struct Shared;

  Display* display;
  int rootWidth = 0;
  int rootHeight = 0;
  bool sharedMemory = false;
  std::unique_ptr<Shared> shared;
};

// A bitmap for the frames that any grab on display fills without a copy:
// its pixels are a shared segment of its own. A MemoryBitmap when the server
// cannot share memory with us or does not store pixels in Vistrel's layout.
// It must be destroyed before the display is closed. Meant as the recording
// run's FrameBitmapFactory:
//   RecordingRun run([display](int w, int h) { return makeSharedFrameBitmap(display, w, h); });
std::unique_ptr<PixelBitmap> makeSharedFrameBitmap(Display* display, int width, int height);

// Converts rows of an XImage to Vistrel pixels with alpha 0, for any
// TrueColor layout; width x height pixels from image's top-left go to dest
// (rowStride pixels from row to row). The fast path of the common layout is
// chosen here too, so that both are tested the same way.
void convertImageRows(const XImage& image, int width, int height, Pixel* dest, std::ptrdiff_t rowStride);

}  // namespace vistrel
