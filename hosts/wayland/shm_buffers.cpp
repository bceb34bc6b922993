/*
 * Backs each frame with an anonymous memory file that this process maps and the compositor reads
 * through a wl_buffer. The busy flag links the two sides: SaverSurface::present sets it on commit,
 * and the compositor's release event clears it here. A buffer of an outdated size therefore leaves
 * the list in take if it is free, or in onRelease if it was still held.
 */
#include "hosts/wayland/shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include <wayland-client.h>

#include "platform/file_writing.h"

void releaseShmBuffer(wl_buffer* buffer) { wl_buffer_destroy(buffer); }

void UnmapPixels::operator()(Pixel* pixels) const { munmap(pixels, bytes); }

void ShmBufferPool::onRelease(void* data, wl_buffer* released) {
  auto* pool = static_cast<ShmBufferPool*>(data);
  for (auto found = pool->buffers_.begin(); found != pool->buffers_.end(); ++found) {
    if ((*found)->buffer.get() != released) continue;
    (*found)->busy = false;
    // Erasing invalidates the iterator, so the loop must not go on after this.
    if ((*found)->stale) pool->buffers_.erase(found);
    return;
  }
}

ShmBuffer* ShmBufferPool::make(int width, int height) {
  const std::size_t stride = static_cast<std::size_t>(width) * sizeof(Pixel);
  // For 800 x 600 the stride is 3200 bytes and the whole buffer 1920000.
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  const UniqueFd fd(memfd_create("tazuneko-frame", MFD_CLOEXEC));
  // A new memory file has length zero; touching mapped pages beyond its end would raise SIGBUS, so
  // it is sized before mapping.
  if (!fd.valid() || ftruncate(fd.get(), static_cast<off_t>(bytes)) != 0) return nullptr;
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (pixels == MAP_FAILED) return nullptr;
  auto made = std::make_unique<ShmBuffer>();
  made->mapping = MappedPixels(static_cast<Pixel*>(pixels), UnmapPixels{bytes});
  // The pool is only the way to the buffer: the buffer keeps the memory
  // alive on the compositor's side, and our mapping keeps it on ours.
  const OwnedProxy<wl_shm_pool, wl_shm_pool_destroy> pool(
      wl_shm_create_pool(shm_, fd.get(), static_cast<std::int32_t>(bytes)));
  made->buffer.reset(wl_shm_pool_create_buffer(pool.get(), 0, width, height, static_cast<std::int32_t>(stride),
                                               WL_SHM_FORMAT_XRGB8888));
  if (made->buffer == nullptr) return nullptr;
  made->bitmap = {width, height, made->mapping.get()};
  static const wl_buffer_listener listener = {.release = &ShmBufferPool::onRelease};
  wl_buffer_add_listener(made->buffer.get(), &listener, this);
  buffers_.push_back(std::move(made));
  // The list holds pointers, so this address stays valid when the vector grows.
  return buffers_.back().get();
}

ShmBuffer* ShmBufferPool::take(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  // Buffers of another size are of no more use: the free ones go now, the
  // held ones when the compositor lets them go.
  for (auto& buffer : buffers_) {
    if (buffer->bitmap.width != width || buffer->bitmap.height != height) buffer->stale = true;
  }
  std::erase_if(buffers_, [](const std::unique_ptr<ShmBuffer>& buffer) { return buffer->stale && !buffer->busy; });
  for (auto& buffer : buffers_) {
    if (!buffer->stale && !buffer->busy) return buffer.get();
  }
  // Stale buffers still held count too: after a resize with three held, nothing is made until one
  // is released.
  if (buffers_.size() >= kMostBuffers) return nullptr;
  return make(width, height);
}

ShmBuffer* ShmBufferPool::scratch(int width, int height) {
  if (scratch_.bitmap.width != width || scratch_.bitmap.height != height) {
    // Assigning may move the storage, so the bitmap is pointed at it anew and the record of the
    // shown frame is cleared.
    scratchPixels_.assign(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), kPixelOpaque);
    scratch_.bitmap = {width, height, scratchPixels_.data()};
    scratch_.shown = {};
  }
  return &scratch_;
}
