// What the build reads from the glyph art itself, beside the bitmaps.
#pragma once

// The width in pixels of the glyph resource IDB_BITMAPnnn (24, or 12 for a
// half-width glyph) as its art is drawn, or 0 for a number with no art.
int glyphArtWidth(int resourceNumber);
