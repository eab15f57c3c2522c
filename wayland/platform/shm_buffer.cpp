// ShmBuffer: an anonymous memory file, mapped here and handed to the
// compositor as a pool holding the one buffer.
#include "wayland/platform/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "wayland/platform/shm_picture.h"

namespace vistrel {

ShmBuffer::~ShmBuffer() { release(); }

void ShmBuffer::release() {
  if (handle != nullptr) wl_buffer_destroy(handle);
  if (mapping != nullptr) munmap(mapping, mappedBytes);
  handle = nullptr;
  mapping = nullptr;
  mappedBytes = 0;
  pixelsWide = pixelsHigh = rowBytes = 0;
}

bool ShmBuffer::prepare(wl_shm* shm, std::uint32_t format, std::uint32_t width, std::uint32_t height,
                        std::uint32_t stride) {
  if (handle != nullptr && format == pixelFormat && width == pixelsWide && height == pixelsHigh && stride == rowBytes) {
    return true;
  }
  release();
  std::size_t bytes = 0;
  if (!acceptableShmPicture(width, height, stride, &bytes)) return false;
  const int file = memfd_create("vistrel-screen-copy", MFD_CLOEXEC);
  if (file < 0) return false;
  if (ftruncate(file, static_cast<off_t>(bytes)) != 0) {
    close(file);
    return false;
  }
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (mapped == MAP_FAILED) {
    close(file);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(bytes));
  // The compositor holds its own reference to the file, and the buffer keeps
  // the pool's memory when the pool is gone.
  close(file);
  handle = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                     static_cast<std::int32_t>(stride), format);
  wl_shm_pool_destroy(pool);
  mapping = mapped;
  mappedBytes = bytes;
  pixelFormat = format;
  pixelsWide = width;
  pixelsHigh = height;
  rowBytes = stride;
  return true;
}

}  // namespace vistrel
