// Text output onto a surface. The program's texts are code-page-932 bytes;
// the host installs the renderer that rasterises them (none draws nothing).
#pragma once

#include "platform/raster.h"

// Draws `length` bytes of code-page-932 text with its top-left corner at
// (x, y) on the surface's selected bitmap, in the surface's text colour,
// clipped to the bitmap, with no antialiasing. Only the strokes are painted:
// what lies between and around them stays as it was.
using TextRenderer = void (*)(Surface* surface, int x, int y, const char* text, int length);

// A renderer may also give the ink of a text once for all places: the
// pixels its strokes cover, placed from the text's top-left corner. Where
// it does, textOut paints that ink instead of asking for the text at each
// place; it must be what the renderer itself draws at any place, clipped.
// The ink returned stays valid until the next call.
using TextInkRenderer = const InkMask* (*)(const char* text, int length);

void setTextRenderer(TextRenderer renderer, TextInkRenderer ink = nullptr);
void textOut(Surface* surface, int x, int y, const char* text, int length);
