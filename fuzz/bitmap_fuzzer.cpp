// Decodes arbitrary bytes as a bitmap resource. A decoded bitmap must have a
// sane size, every one of its pixels must be readable, and it must be
// released exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/raster.h"
#include "platform/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bitmap* bitmap = decodeDeviceIndependentBitmap(data, size);
  if (bitmap == nullptr) return 0;
  if (bitmap->width <= 0 || bitmap->height <= 0 || bitmap->width > 4096 || bitmap->height > 4096) std::abort();
  Pixel all = kPixelOpaque;
  const std::size_t count = static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height);
  for (std::size_t index = 0; index < count; ++index) all &= bitmap->pixels[index];
  if ((all & kPixelOpaque) != kPixelOpaque) std::abort();
  deleteBitmap(bitmap);
  const RasterCounters& counters = rasterCounters();
  if (counters.bitmapsCreated != counters.bitmapsDeleted) std::abort();
  return 0;
}
