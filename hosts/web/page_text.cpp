#include "hosts/web/page_text.h"

#include <emscripten/emscripten.h>

#include "platform/raster.h"
#include "platform/text.h"

// The script decodes the code-page-932 bytes, draws them with the canvas's
// text engine and writes the strokes into the bitmap (see drawText in the
// page's script).
// The bodies of these calls are the page's script, not C++: they keep their own layout.
// clang-format off
EM_JS(void, pageScriptDrawText,
      (Pixel * pixels, int width, int height, int x, int y, const char* text, int length, Pixel colour),
      { tazunekoPage.drawText(HEAPU8, pixels, width, height, x, y, text, length, colour); });
EM_JS(void, pageScriptForgetTextBoxes, (), { tazunekoPage.forgetTextBoxes(); });
// clang-format on

namespace {

void renderText(Surface* surface, int x, int y, const char* text, int length) {
  const Bitmap* target = surface->selected;
  if (target == nullptr || target->pixels == nullptr || length <= 0) return;
  pageScriptDrawText(target->pixels, target->width, target->height, x, y, text, length,
                     pixelOfColour(surface->textColour));
}

}  // namespace

void installPageTextRenderer() { setTextRenderer(renderText); }

void forgetTextBoxes() { pageScriptForgetTextBoxes(); }
