// The whole animation state of one saver window, and the drawing context of
// one paint. Every operation of the saver is a plain function over these.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "platform/crt_random.h"
#include "platform/raster.h"
#include "platform/window.h"

constexpr int kPoolSize = 300;
constexpr int kActiveTiles = 225;
constexpr int kGlyphSlots = 100;
constexpr int kTileSize = 24;
constexpr unsigned kFrameTimer = 1;
constexpr unsigned kFramePeriodMs = 90;

using GlyphId = std::int32_t;

// Where a pool tile is: running on the border, claimed by the picture being
// gathered, or placed in its cell.
enum class TileState : std::int32_t { Free = -1, Claimed = -2, Placed = -3 };
// The stage of the picture being shown.
enum class ShowPhase : std::int32_t { Gathering = 0, Assembled = 1, Scattering = 2 };

// The fixed pool of tiles, one array per field.
struct TilePool {
  std::int32_t x[kPoolSize] = {};
  std::int32_t y[kPoolSize] = {};
  TileState state[kPoolSize] = {};
  GlyphId glyph[kPoolSize] = {};
  std::int32_t widthDivisor[kPoolSize] = {};
  std::int32_t vx[kPoolSize] = {};
  std::int32_t vy[kPoolSize] = {};
};

// Slot g holds the bitmap of glyph g; slot 0 and slots 81 to 99 stay empty.
struct GlyphSet {
  Bitmap* bitmaps[kGlyphSlots] = {};
};

// Every field starts at zero (the settings and the generator at their own
// start values) until createScene gives it its value.
struct SaverScene {
  // Window and wobble.
  std::int32_t screenWidth = 0;
  std::int32_t screenHeight = 0;
  const ResourceModule* moduleInstance = nullptr;
  std::int32_t bobOffset = 0;
  std::int32_t bobStep = 0;
  // Tiles and glyphs.
  TilePool tiles;
  GlyphSet glyphs;
  std::int32_t tileWidth = 0;
  std::int32_t tileHeight = 0;
  // Show cycle.
  std::int32_t currentEmoji = 0;
  std::int32_t nextInOrder = 0;
  ShowPhase phase = ShowPhase::Gathering;
  bool allDone = false;
  std::int32_t holdFrames = 0;
  // Background colour.
  Colour currentColour;
  Colour targetColour;
  bool randomColour = false;
  // Caption position.
  std::int32_t captionX = 0;
  std::int32_t captionY = 0;
  Settings settings;
  // The scene's own random generator, re-seeded from the clock in every paint.
  CrtRandom random;
};

// The drawing context of one paint: made at its start, released at its end.
// The paint surface belongs to the window and goes back through endPaint.
struct Frame {
  Surface* paintSurface = nullptr;
  SurfaceHandle frameSurface;
  SurfaceHandle glyphSurface;
  BitmapHandle image;
  BrushHandle background;
};

inline int drawRandom(SaverScene& scene) { return crtRand(scene.random); }
