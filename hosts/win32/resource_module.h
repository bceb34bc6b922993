// The glyph bitmaps as the scene loads them, taken from the program's own
// BITMAP resources.
#pragma once

#include <windows.h>

#include "platform/resources.h"

// Every named BITMAP resource of `instance` with the raw DIB bytes the
// resource holds; made on the first call and kept for the life of the process.
const ResourceModule* moduleResources(HINSTANCE instance);
