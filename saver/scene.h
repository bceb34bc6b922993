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

enum TileState : std::int32_t { Free = -1, Claimed = -2, Placed = -3 };
enum ShowPhase : std::int32_t { Gathering = 0, Assembled = 1, Scattering = 2 };

// The fixed pool of tiles, one array per field.
struct TilePool {
  std::int32_t x[kPoolSize];
  std::int32_t y[kPoolSize];
  std::int32_t state[kPoolSize];
  GlyphId glyph[kPoolSize];
  std::int32_t widthDivisor[kPoolSize];
  std::int32_t vx[kPoolSize];
  std::int32_t vy[kPoolSize];
};

// Slot g holds the bitmap of glyph g; slot 0 and slots 81 to 99 stay empty.
struct GlyphSet {
  Bitmap* bitmaps[kGlyphSlots];
};

struct SaverScene {
  // Window and wobble.
  std::int32_t screenWidth;
  std::int32_t screenHeight;
  const ResourceModule* moduleInstance;
  std::int32_t bobOffset;
  std::int32_t bobStep;
  // Tiles and glyphs.
  TilePool tiles;
  GlyphSet glyphs;
  std::int32_t tileWidth;
  std::int32_t tileHeight;
  // Show cycle.
  std::int32_t currentEmoji;
  std::int32_t nextInOrder;
  std::int32_t phase;
  std::int32_t allDone;
  std::int32_t holdFrames;
  // Background colour.
  Colour currentColour;
  Colour targetColour;
  bool randomColour;
  // Caption position.
  std::int32_t captionX;
  std::int32_t captionY;
  Settings settings;
  // The scene's own random generator, re-seeded from the clock in every paint.
  CrtRandom random;
};

// The drawing context of one paint: made at its start, released at its end.
struct Frame {
  Surface* paintSurface;
  Surface* frameSurface;
  Surface* glyphSurface;
  Bitmap* image;
  Brush* background;
};

inline int drawRandom(SaverScene& scene) { return crtRand(scene.random); }
