#include "platform/text.h"

namespace {
TextRenderer installedRenderer = nullptr;
}

void setTextRenderer(TextRenderer renderer) { installedRenderer = renderer; }

void textOut(Surface* surface, int x, int y, const char* text, int length) {
  if (installedRenderer != nullptr && surface != nullptr && surface->selected != nullptr && length > 0) {
    installedRenderer(surface, x, y, text, length);
  }
}
