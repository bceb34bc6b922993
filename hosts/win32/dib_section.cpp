/*
 * Keeps one DIB section selected in a private memory DC and replaces it only when the requested
 * size changes; the old section goes first, so a failed change of size leaves the object empty.
 */
#include "hosts/win32/dib_section.h"

DibSection::DibSection() : dc_(CreateCompatibleDC(nullptr)) {}

DibSection::~DibSection() {
  release();
  DeleteDC(dc_);
}

void DibSection::release() {
  if (section_ == nullptr) return;
  // GDI does not delete a bitmap that is still selected into a DC, so the earlier one goes back
  // first.
  SelectObject(dc_, previous_);
  DeleteObject(section_);
  section_ = nullptr;
  bitmap_ = {};
}

bool DibSection::resize(int width, int height) {
  if (section_ != nullptr && bitmap_.width == width && bitmap_.height == height) return true;
  release();
  if (dc_ == nullptr || width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, like our bitmaps
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section_ == nullptr) return false;
  previous_ = SelectObject(dc_, section_);
  bitmap_ = {width, height, static_cast<Pixel*>(bits)};
  return true;
}
