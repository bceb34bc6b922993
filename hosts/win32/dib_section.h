// A 32-bit top-down DIB section selected into a memory DC of its own, whose
// pixel memory is also one of our Bitmaps: the raster code draws into it
// directly and GDI blits or draws text on the same pixels.
#pragma once

#include <windows.h>

#include "platform/raster.h"

class DibSection {
 public:
  DibSection();
  ~DibSection();
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  // Makes the section `width` x `height` unless it has that size already;
  // false (and no pixels) when it cannot be made.
  bool resize(int width, int height);

  HDC dc() const { return dc_; }
  Bitmap& bitmap() { return bitmap_; }

 private:
  void release();

  HDC dc_;
  HBITMAP section_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  Bitmap bitmap_;
};
