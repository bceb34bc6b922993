// Text output onto a surface. The program's texts are code-page-932 bytes;
// the host installs the renderer that rasterises them (none draws nothing).
#pragma once

#include "platform/raster.h"

// Draws `length` bytes of code-page-932 text with its top-left corner at
// (x, y) on the surface's selected bitmap, in the surface's text colour,
// clipped to the bitmap, with no antialiasing. Only the strokes are painted:
// what lies between and around them stays as it was.
using TextRenderer = void (*)(Surface* surface, int x, int y, const char* text, int length);

void setTextRenderer(TextRenderer renderer);
void textOut(Surface* surface, int x, int y, const char* text, int length);
