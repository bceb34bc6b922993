// Named resources carried in the program, and loading glyph bitmaps from them.
#pragma once

#include <cstddef>
#include <cstdint>

struct Bitmap;

struct ResourceEntry {
  const char* name;
  const std::uint8_t* data;
  std::size_t size;
};

// The resources of one module: what a module instance handle stands for.
struct ResourceModule {
  const ResourceEntry* entries = nullptr;
  std::size_t count = 0;
};

// The program's own resources (the glyph bitmaps), made by the build.
const ResourceModule* programResources();

const ResourceEntry* findResource(const ResourceModule* module, const char* name);

// Decodes a device-independent bitmap without file header (40-byte info
// header, palette, pixel rows bottom first) into a bitmap ready to be drawn;
// nullptr when the bytes are not such a bitmap.
Bitmap* decodeDeviceIndependentBitmap(const std::uint8_t* data, std::size_t size);

// The named bitmap resource of `module`, or nullptr when it is missing or
// cannot be decoded.
Bitmap* loadBitmap(const ResourceModule* module, const char* name);
