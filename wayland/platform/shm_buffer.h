// One wl_buffer in shared memory that the compositor copies screens into,
// made once for a size and format and reused from copy to copy.
#pragma once

#include <cstddef>
#include <cstdint>

struct wl_buffer;
struct wl_shm;

namespace vistrel {

class ShmBuffer {
 public:
  ShmBuffer() = default;
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  // Makes the buffer for width x height pixels of format with stride bytes
  // a row, unless it has exactly those already. False, holding nothing, when
  // the sizes are refused (acceptableShmPicture) or the memory cannot be had.
  bool prepare(wl_shm* shm, std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t stride);
  void release();

  wl_buffer* buffer() const { return handle; }
  const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(mapping); }
  int width() const { return static_cast<int>(pixelsWide); }
  int height() const { return static_cast<int>(pixelsHigh); }
  int stride() const { return static_cast<int>(rowBytes); }
  std::uint32_t format() const { return pixelFormat; }

 private:
  wl_buffer* handle = nullptr;
  void* mapping = nullptr;
  std::size_t mappedBytes = 0;
  std::uint32_t pixelFormat = 0;
  std::uint32_t pixelsWide = 0;
  std::uint32_t pixelsHigh = 0;
  std::uint32_t rowBytes = 0;
};

}  // namespace vistrel
