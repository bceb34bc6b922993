// The saver's operations: the window procedure and the steps of a frame.
#pragma once

#include "saver/emoji_layouts.h"
#include "saver/scene.h"

// The saver window procedure: creation, paint, timer, background erase and
// destruction; every other message goes to DefScreenSaverProc.
LResult ScreenSaverProc(Window* window, Message message, WParam wParam, LParam lParam);

// The scene of a saver window, from its creation message to its destruction.
SaverScene* sceneOf(Window* window);

void createScene(Window* window, SaverScene& scene);
void paintFrame(Window* window, SaverScene& scene);
void timerTick(Window* window, SaverScene& scene);
void destroyScene(Window* window, SaverScene& scene);

// A scene for drawing pictures outside the show: the glyph set of `module`
// loaded and every tile given its glyph, no window and no screen. Its glyph
// set is released by releaseGlyphSet.
void createPictureScene(SaverScene& scene, const ResourceModule* module);
// The size of a picture's grid of 7 rows by 20 half-tile columns.
constexpr int kPictureWidth = kLayoutColumns * kTileSize / 2;
constexpr int kPictureHeight = kLayoutRows * kTileSize;
// Draws picture `emoji` assembled as the show draws it, with its grid's
// top-left corner at (left, top) and the scene's wobble; it becomes the
// scene's current picture.
void drawAssembledPicture(SaverScene& scene, Frame& frame, int emoji, int left, int top);

// Tiles and glyphs.
void resetTilesAndGlyphs(SaverScene& scene);
void loadGlyphSet(SaverScene& scene);
void placeTiles(SaverScene& scene);
void assignGlyphs(SaverScene& scene);
// Makes the tile's glyph the source of the frame's glyph surface and gives
// the bitmap's own size; false (and nothing selected) for an empty slot.
bool selectGlyph(SaverScene& scene, int tile, Frame& frame, int* width, int* height);
void releaseGlyphSet(SaverScene& scene);
// Draws a tile of a picture: unscaled, as wide as its box but never wider
// than its bitmap, moved down by the wobble.
void drawPictureTile(SaverScene& scene, Frame& frame, int tile);
// The resource name of a glyph ("IDB_BITMAP001"), or nullptr outside 1 to 80.
const char* glyphResourceName(GlyphId glyph);
// True for a glyph whose art is 12 pixels wide: its tiles are drawn in a
// 12-pixel box, apart from the exceptions assignGlyphs knows.
bool isHalfWidthGlyph(GlyphId glyph);

// Steps of a frame.
void paintBackground(SaverScene& scene, Frame& frame);
void chooseRandomBackground(SaverScene& scene);
void runBorder(SaverScene& scene, Frame& frame);
void stepShowCycle(SaverScene& scene, Frame& frame);

// The stages of the show cycle, called by stepShowCycle.
void chooseEmoji(SaverScene& scene);
void gatherPass(SaverScene& scene, Frame& frame);
void assembledStep(SaverScene& scene, Frame& frame);
void scatterPass(SaverScene& scene, Frame& frame);
void endShow(SaverScene& scene);
