// The shared-memory buffers a Wayland surface shows its frames in. Each
// holds one frame of 32-bit pixels laid out exactly like our bitmaps, so a
// frame copied into it needs no conversion.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "hosts/wayland/owned_proxy.h"
#include "platform/frame_scale.h"
#include "platform/raster.h"

struct wl_buffer;
struct wl_shm;

void releaseShmBuffer(wl_buffer* buffer);

// Our mapping of a buffer's memory, unmapped with the buffer.
struct UnmapPixels {
  std::size_t bytes = 0;
  void operator()(Pixel* pixels) const;
};
using MappedPixels = std::unique_ptr<Pixel, UnmapPixels>;

struct ShmBuffer {
  OwnedProxy<wl_buffer, releaseShmBuffer> buffer;
  MappedPixels mapping;
  // The mapping's pixels, or the scratch pixels of a buffer no compositor sees.
  Bitmap bitmap;
  // The compositor may still read it: it was attached and not yet released.
  bool busy = false;
  // Of an older size: destroyed as soon as the compositor releases it.
  bool stale = false;
  // The frame it holds, so that a frame enlarged into it is written only
  // where the two differ.
  ShownFrame shown;
};

// The buffers of one surface. A frame goes into a buffer the compositor has
// released; when every buffer is still held, another one is made, up to
// kMostBuffers. Past that the frame is drawn into a private bitmap and not
// shown, so the scene runs on at its own pace whatever the compositor does.
class ShmBufferPool {
 public:
  static constexpr std::size_t kMostBuffers = 3;

  explicit ShmBufferPool(wl_shm* shm) : shm_(shm) {}
  ShmBufferPool(const ShmBufferPool&) = delete;
  ShmBufferPool& operator=(const ShmBufferPool&) = delete;

  // A buffer of width x height that the compositor does not hold, or
  // nullptr when none can be had; then `scratch` is the one to draw in,
  // which no compositor sees.
  ShmBuffer* take(int width, int height);
  ShmBuffer* scratch(int width, int height);

 private:
  static void onRelease(void* data, wl_buffer* buffer);
  ShmBuffer* make(int width, int height);

  wl_shm* shm_;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
  std::vector<Pixel> scratchPixels_;
  ShmBuffer scratch_;
};
