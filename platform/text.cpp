#include "platform/text.h"

namespace {
TextRenderer installedRenderer = nullptr;
TextInkRenderer installedInk = nullptr;
}  // namespace

void setTextRenderer(TextRenderer renderer, TextInkRenderer ink) {
  installedRenderer = renderer;
  installedInk = ink;
}

void textOut(Surface* surface, int x, int y, const char* text, int length) {
  if (installedRenderer != nullptr && surface != nullptr && surface->selected != nullptr && length > 0) {
    if (installedInk != nullptr) {
      if (const InkMask* ink = installedInk(text, length)) {
        paintInk(surface, x, y, *ink, pixelOfColour(surface->textColour));
        return;
      }
    }
    // The renderer writes its strokes straight into the pixels; the raster
    // layer decides which pixels those are.
    const TextRenderer renderer = installedRenderer;
    paintStrokes(surface, x, y, [=](Surface* target, int atX, int atY) { renderer(target, atX, atY, text, length); });
  }
}
