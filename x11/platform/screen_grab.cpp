// ShmScreenGrab: XShmGetImage of the on-screen part of the area into a
// segment of that size, then a copy into the frame that clears the pad byte
// and leaves the off-screen part black. Without MIT-SHM (or when the server
// cannot attach our segment, as across a network) XGetImage does the same
// with a new image each time.
#include "x11/platform/screen_grab.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "raster/fill.h"
#include "raster/memory_bitmap.h"
#include "x11/platform/error_trap.h"

// After the core's headers: Xlib's macros clash with their enumerations.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace vistrel {

namespace {

// The position of a channel mask's lowest bit and its width, for the
// general conversion.
struct Channel {
  int shift = 0;
  int bits = 0;
};

Channel channelOf(unsigned long mask) {
  Channel channel;
  if (mask == 0) return channel;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++channel.shift;
  }
  while ((mask & 1) != 0) {
    mask >>= 1;
    ++channel.bits;
  }
  return channel;
}

// The channel's value scaled to 8 bits.
int channelByte(unsigned long pixel, const Channel& channel) {
  if (channel.bits == 0) return 0;
  const unsigned long value = (pixel >> channel.shift) & ((1ul << channel.bits) - 1);
  if (channel.bits >= 8) return static_cast<int>(value >> (channel.bits - 8));
  return static_cast<int>((value * 255 + ((1ul << channel.bits) - 1) / 2) / ((1ul << channel.bits) - 1));
}

bool hostIsLittleEndian() {
  const std::uint32_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// The server's bytes are Vistrel's pixels but for the pad byte.
bool isPixelLayout(const XImage& image) {
  return image.bits_per_pixel == 32 && image.red_mask == 0xFF0000 && image.green_mask == 0xFF00 &&
         image.blue_mask == 0xFF && image.byte_order == (hostIsLittleEndian() ? LSBFirst : MSBFirst);
}

}  // namespace

void convertImageRows(const XImage& image, int width, int height, Pixel* dest, std::ptrdiff_t rowStride) {
  if (isPixelLayout(image)) {
    for (int y = 0; y < height; ++y) {
      const auto* source =
          reinterpret_cast<const std::uint32_t*>(image.data + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line);
      Pixel* row = dest + y * rowStride;
      for (int x = 0; x < width; ++x) row[x] = source[x] & 0x00FFFFFFu;
    }
    return;
  }
  const Channel red = channelOf(image.red_mask);
  const Channel green = channelOf(image.green_mask);
  const Channel blue = channelOf(image.blue_mask);
  // XGetPixel is slow but knows every layout a server may answer with.
  XImage& readable = const_cast<XImage&>(image);
  for (int y = 0; y < height; ++y) {
    Pixel* row = dest + y * rowStride;
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(&readable, x, y);
      row[x] = makePixel(channelByte(pixel, red), channelByte(pixel, green), channelByte(pixel, blue), 0);
    }
  }
}

namespace {

// A segment attached to the server with an image over it: the grab's
// reused buffer, and the pixels of a frame bitmap the server fills directly.
struct SharedImage {
  Display* display = nullptr;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;

  SharedImage() = default;
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;
  ~SharedImage() { release(); }

  // Makes width x height in the display's default visual and depth; false,
  // holding nothing, when the server cannot attach it (a remote display) or
  // memory is short.
  bool create(Display* onDisplay, int width, int height) {
    release();
    display = onDisplay;
    const int screen = DefaultScreen(display);
    image =
        XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                        ZPixmap, nullptr, &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr) return false;
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
      dropImage();
      return false;
    }
    segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
      shmctl(segment.shmid, IPC_RMID, nullptr);
      dropImage();
      return false;
    }
    image->data = segment.shmaddr;
    segment.readOnly = False;
    X11ErrorTrap trap(display);
    XShmAttach(display, &segment);
    const bool attached = trap.sync() == Success;
    // Marked for removal as soon as both sides hold it, so that the segment
    // goes with the process however it ends.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
      shmdt(segment.shmaddr);
      dropImage();
      return false;
    }
    return true;
  }

  void release() {
    if (image == nullptr) return;
    {
      X11ErrorTrap trap(display);
      XShmDetach(display, &segment);
    }
    shmdt(segment.shmaddr);
    dropImage();
  }

 private:
  void dropImage() {
    // The image's data is the segment, which shmdt releases; XDestroyImage
    // must not free it.
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
    segment = XShmSegmentInfo{};
  }
};

// A frame whose pixels the server writes: rows are the image's, top row
// first.
class SharedFrameBitmap final : public PixelBitmap {
 public:
  Pixel* getBits() const override {
    return shared.image != nullptr ? reinterpret_cast<Pixel*>(shared.image->data) : nullptr;
  }
  int getWidth() const override { return shared.image != nullptr ? shared.image->width : 0; }
  int getHeight() const override { return shared.image != nullptr ? shared.image->height : 0; }
  int getRowSpan() const override { return shared.image != nullptr ? shared.image->bytes_per_line / 4 : 0; }
  bool resize(int width, int height) override {
    if (width == getWidth() && height == getHeight()) return false;
    Display* display = shared.display;
    shared.release();
    if (width > 0 && height > 0) shared.create(display, width, height);
    return true;
  }

  SharedImage shared;
};

}  // namespace

struct ShmScreenGrab::Shared {
  Window root = 0;
  SharedImage buffer;  // its size is that of the last on-screen part grabbed
};

ShmScreenGrab::ShmScreenGrab(Display* display) : display(display), shared(std::make_unique<Shared>()) {
  shared->root = DefaultRootWindow(display);
  sharedMemory = XShmQueryExtension(display) == True;
  readRootSize();
}

ShmScreenGrab::~ShmScreenGrab() = default;

void ShmScreenGrab::readRootSize() {
  Window rootReturn = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, rootDepth = 0;
  if (XGetGeometry(display, shared->root, &rootReturn, &x, &y, &width, &height, &border, &rootDepth) != 0) {
    rootWidth = static_cast<int>(width);
    rootHeight = static_cast<int>(height);
  }
}

bool ShmScreenGrab::prepareSegment(int width, int height) {
  const XImage* image = shared->buffer.image;
  if (image != nullptr && image->width == width && image->height == height) return true;
  return shared->buffer.create(display, width, height);
}

std::unique_ptr<PixelBitmap> makeSharedFrameBitmap(Display* display, int width, int height) {
  if (XShmQueryExtension(display) == True && width > 0 && height > 0 &&
      static_cast<long long>(width) * height * 4 <= MaxBitmapBytes) {
    auto bitmap = std::make_unique<SharedFrameBitmap>();
    if (bitmap->shared.create(display, width, height) && isPixelLayout(*bitmap->shared.image)) return bitmap;
  }
  return std::make_unique<MemoryBitmap>(width, height, 4);
}

bool ShmScreenGrab::readInto(const ScreenRect& onScreen, PixelBitmap& frame, int frameX, int frameY) {
  Pixel* dest = rowAddress(frame, frameY) + frameX;
  const std::ptrdiff_t stride = rowStride(frame);
  if (sharedMemory) {
    if (prepareSegment(onScreen.width, onScreen.height)) {
      X11ErrorTrap trap(display);
      XImage* image = shared->buffer.image;
      const bool read = XShmGetImage(display, shared->root, image, onScreen.left, onScreen.top, AllPlanes) == True &&
                        trap.firstErrorSoFar() == Success;
      if (!read) return false;
      convertImageRows(*image, onScreen.width, onScreen.height, dest, stride);
      return true;
    }
    // The server cannot share memory with us: XGetImage from now on.
    sharedMemory = false;
  }
  X11ErrorTrap trap(display);
  XImage* copy = XGetImage(display, shared->root, onScreen.left, onScreen.top, static_cast<unsigned>(onScreen.width),
                           static_cast<unsigned>(onScreen.height), AllPlanes, ZPixmap);
  const bool read = copy != nullptr && trap.firstErrorSoFar() == Success;
  if (read) convertImageRows(*copy, onScreen.width, onScreen.height, dest, stride);
  if (copy != nullptr) XDestroyImage(copy);
  return read;
}

bool ShmScreenGrab::grab(int left, int top, PixelBitmap& frame) {
  if (!hasPixels(&frame)) return false;
  const ScreenRect area{left, top, frame.getWidth(), frame.getHeight()};
  const ScreenRect onScreen = clipToScreen(area, rootWidth, rootHeight);
  if (isEmpty(onScreen)) {
    clearBitmap(&frame, 0);
    return true;
  }
  const bool partlyOff = onScreen.width != area.width || onScreen.height != area.height;
  const int frameX = onScreen.left - left;
  const int frameY = onScreen.top - top;
  if (partlyOff) {
    // Only the off-screen part is cleared, after the read succeeded, so that
    // a refused grab leaves the frame as it was.
    if (!readInto(onScreen, frame, frameX, frameY)) {
      readRootSize();
      return false;
    }
    const int width = frame.getWidth();
    const int height = frame.getHeight();
    fillRect(&frame, 0, 0, width, frameY, 0, 1.0f, Copy);
    fillRect(&frame, 0, frameY + onScreen.height, width, height - frameY - onScreen.height, 0, 1.0f, Copy);
    fillRect(&frame, 0, frameY, frameX, onScreen.height, 0, 1.0f, Copy);
    fillRect(&frame, frameX + onScreen.width, frameY, width - frameX - onScreen.width, onScreen.height, 0, 1.0f, Copy);
    return true;
  }
  // A frame of our own over the whole area: the server writes into it.
  auto* direct = dynamic_cast<SharedFrameBitmap*>(&frame);
  if (direct != nullptr && direct->shared.display == display) {
    X11ErrorTrap trap(display);
    if (XShmGetImage(display, shared->root, direct->shared.image, left, top, AllPlanes) == True &&
        trap.firstErrorSoFar() == Success) {
      return true;
    }
    readRootSize();
    return false;
  }
  if (!readInto(onScreen, frame, 0, 0)) {
    readRootSize();
    return false;
  }
  return true;
}

}  // namespace vistrel
