#include "hosts/web/page_canvas.h"

#include <emscripten/emscripten.h>

#include <cstddef>

// The bodies of these calls are the page's script, not C++: they keep their own layout.
// clang-format off
EM_JS(void, pageScriptShowFrame, (const Pixel* pixels, int width, int height, const PixelRect* rects, int count),
      { tazunekoPage.showFrame(HEAPU8, pixels, width, height, HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * count)); });
// clang-format on

namespace {

// The canvas's copy of the frame in its own byte order (red, green, blue,
// alpha). The frame itself stays in the program's order, so that a scene
// drawing straight into it finds what it drew last.
struct CanvasPixels {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;
};
CanvasPixels canvas;

}  // namespace

void showOnCanvas(const Bitmap& frame, const std::vector<PixelRect>& changed) {
  if (frame.width != canvas.width || frame.height != canvas.height) {
    canvas.width = frame.width;
    canvas.height = frame.height;
    canvas.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, kPixelOpaque);
  }
  // Pixels of 0xFFRRGGBB lie in memory as blue, green, red and alpha; the
  // canvas wants red, green, blue and alpha.
  for (const PixelRect& rect : changed) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * frame.width;
      for (int x = rect.x; x < rect.x + rect.width; ++x) {
        const Pixel pixel = frame.pixels[row + x];
        canvas.pixels[row + x] = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
      }
    }
  }
  pageScriptShowFrame(canvas.pixels.data(), canvas.width, canvas.height, changed.data(),
                      static_cast<int>(changed.size()));
}
