#include "hosts/win32/gdi_text.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/text.h"
#include "hosts/win32/dib_section.h"
#include "hosts/win32/japanese_fonts.h"
#include "hosts/win32/wide_text.h"

namespace {

// About the size of the Japanese system font.
constexpr int kTextPixelHeight = 16;

// GDI draws a text white on black into this section, which grows to the
// largest text drawn so far; the white pixels are then set in the text
// colour on the target, which keeps what lies beneath everywhere else.
struct TextCanvas {
  DibSection section;
  HFONT font = nullptr;
};

TextCanvas& textCanvas() {
  static TextCanvas canvas;
  if (canvas.font == nullptr) {
    canvas.font = CreateFontW(-kTextPixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN,
                              japaneseFace(L"ＭＳ ゴシック", true).c_str());
    SelectObject(canvas.section.dc(), canvas.font);
    SetBkMode(canvas.section.dc(), TRANSPARENT);
    SetTextColor(canvas.section.dc(), RGB(255, 255, 255));
  }
  return canvas;
}

void renderText(Surface* surface, int x, int y, const char* text, int length) {
  Bitmap& target = *surface->selected;
  if (target.pixels == nullptr) return;
  TextCanvas& canvas = textCanvas();
  HDC dc = canvas.section.dc();
  // The caption's bytes are code page 932 whatever the system's code page
  // is; the scene's byte count says how many of them make the text.
  const std::wstring wide = wideFromCp932(std::string_view(text, static_cast<std::size_t>(std::max(length, 0))));
  const int units = static_cast<int>(wide.size());
  SIZE extent{};
  GetTextExtentPoint32W(dc, wide.c_str(), units, &extent);
  const Bitmap& held = canvas.section.bitmap();
  if (extent.cx <= 0 || extent.cy <= 0 ||
      !canvas.section.resize(std::max<int>(held.width, extent.cx), std::max<int>(held.height, extent.cy))) {
    return;
  }
  PatBlt(dc, 0, 0, extent.cx, extent.cy, BLACKNESS);
  TextOutW(dc, 0, 0, wide.c_str(), units);
  GdiFlush();
  const Pixel ink = pixelOfColour(surface->textColour);
  const Bitmap& drawn = canvas.section.bitmap();
  for (int row = 0; row < extent.cy; ++row) {
    const int targetY = y + row;
    if (targetY < 0 || targetY >= target.height) continue;
    for (int column = 0; column < extent.cx; ++column) {
      const int targetX = x + column;
      if (targetX < 0 || targetX >= target.width) continue;
      if ((drawn.pixels[static_cast<std::size_t>(row) * drawn.width + column] & 0xFFFFFFu) != 0) {
        target.pixels[static_cast<std::size_t>(targetY) * target.width + targetX] = ink;
      }
    }
  }
}

}  // namespace

void installGdiTextRenderer() { setTextRenderer(renderText); }
