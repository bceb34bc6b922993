/*
 * Looks up named resources in a module's table and turns headerless palette bitmaps into 32-bit
 * images. The header and the sizes it implies are checked before the bitmap is created, so
 * rejected bytes leave nothing to release. A decoded bitmap belongs to the caller, who releases it
 * with deleteBitmap.
 */
#include "platform/resources.h"

#include <cstring>

#include "platform/raster.h"

namespace {

std::uint32_t readLittle32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint16_t readLittle16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

constexpr std::size_t kInfoHeaderSize = 40;
constexpr int kMaximumSide = 4096;

}  // namespace

// Names match case-sensitively and the first of two equal ones wins. The result points into the
// module's own table.
const ResourceEntry* findResource(const ResourceModule* module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  for (std::size_t index = 0; index < module->count; ++index) {
    if (std::strcmp(module->entries[index].name, name) == 0) return &module->entries[index];
  }
  return nullptr;
}

Bitmap* decodeDeviceIndependentBitmap(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < kInfoHeaderSize || readLittle32(data) != kInfoHeaderSize) return nullptr;
  const auto width = static_cast<std::int32_t>(readLittle32(data + 4));
  const auto height = static_cast<std::int32_t>(readLittle32(data + 8));
  const int planes = readLittle16(data + 12);
  const int bitsPerPixel = readLittle16(data + 14);
  const std::uint32_t compression = readLittle32(data + 16);
  const std::uint32_t coloursUsed = readLittle32(data + 32);
  if (planes != 1 || compression != 0 || width <= 0 || width > kMaximumSide || height == 0 || height > kMaximumSide ||
      height < -kMaximumSide) {
    return nullptr;
  }
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) return nullptr;
  const std::size_t paletteMaximum = std::size_t{1} << bitsPerPixel;
  // Zero colours used means a full palette, such as 16 entries at 4 bits.
  const std::size_t paletteCount = coloursUsed == 0 ? paletteMaximum : coloursUsed;
  if (paletteCount > paletteMaximum) return nullptr;
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  // Stored rows are padded to whole 4-byte units: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8
  // bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
  const std::size_t paletteOffset = kInfoHeaderSize;
  const std::size_t pixelOffset = paletteOffset + paletteCount * 4;
  // The first test keeps the subtraction from wrapping. Bytes after the last row are ignored.
  if (size < pixelOffset || (size - pixelOffset) / rowBytes < rows) return nullptr;

  Pixel palette[256] = {};
  for (std::size_t index = 0; index < paletteCount; ++index) {
    const std::uint8_t* entry = data + paletteOffset + index * 4;
    // Palette entries store blue first, and their fourth byte is not used.
    palette[index] = pixelFromRgb(entry[2], entry[1], entry[0]);
  }
  Bitmap* bitmap = createBitmap(width, static_cast<int>(rows));
  const int pixelsPerByte = 8 / bitsPerPixel;
  const unsigned mask = (1u << bitsPerPixel) - 1;
  for (std::size_t row = 0; row < rows; ++row) {
    // A positive height stores the bottom row first.
    const std::size_t storedRow = height > 0 ? rows - 1 - row : row;
    const std::uint8_t* in = data + pixelOffset + storedRow * rowBytes;
    Pixel* out = bitmap->pixels + row * width;
    for (int column = 0; column < width; ++column) {
      const std::uint8_t byte = in[column / pixelsPerByte];
      // The leftmost pixel sits in the highest bits: at 4 bits, column 0 shifts by 8 - 4 * 1 = 4
      // and column 1 by 0.
      const int shift = 8 - bitsPerPixel * (column % pixelsPerByte + 1);
      const unsigned index = (byte >> shift) & mask;
      // A short palette leaves some indices without an entry; those pixels take the first colour.
      out[column] = index < paletteCount ? palette[index] : palette[0];
    }
  }
  return bitmap;
}

Bitmap* loadBitmap(const ResourceModule* module, const char* name) {
  const ResourceEntry* entry = findResource(module, name);
  return entry != nullptr ? decodeDeviceIndependentBitmap(entry->data, entry->size) : nullptr;
}
