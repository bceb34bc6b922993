// The tile pool and the glyph set: start values, loading the glyph bitmaps,
// placing the tiles on the screen edges and giving them their glyphs.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "resources/glyph_art.h"
#include "saver/saver.h"
#include "saver/tile_glyphs.h"

namespace {

// Glyph slots and the resources that fill them, as runs: glyphs `first` to
// `last` come from the resources numbered `firstResource` upwards.
struct GlyphResourceRun {
  GlyphId first;
  GlyphId last;
  int firstResource;
};
constexpr GlyphResourceRun kGlyphResourceRuns[] = {
    {1, 35, 1}, {36, 49, 101}, {50, 63, 36}, {64, 64, 115}, {65, 65, 50}, {66, 68, 116}, {69, 80, 51},
};
constexpr GlyphId kFirstGlyph = 1;
constexpr GlyphId kLastGlyph = 80;

// Two groups of tiles whose drawn box differs from their bitmap's width: a
// wide ring squeezed into a half-width box, and a half-width slash in a
// full-width box.
constexpr int kHalfBoxTiles[] = {110, 111, 112};
constexpr int kFullBoxTiles[] = {188, 189};

template <std::size_t N>
constexpr bool contains(const int (&tiles)[N], int tile) {
  return std::find(std::begin(tiles), std::end(tiles), tile) != std::end(tiles);
}

// The number of the resource that holds `glyph`, or 0 outside 1 to 80.
int glyphResourceNumber(GlyphId glyph) {
  for (const GlyphResourceRun& run : kGlyphResourceRuns) {
    if (glyph >= run.first && glyph <= run.last) return run.firstResource + (glyph - run.first);
  }
  return 0;
}

}  // namespace

bool isHalfWidthGlyph(GlyphId glyph) { return glyphArtWidth(glyphResourceNumber(glyph)) == kTileSize / 2; }

const char* glyphResourceName(GlyphId glyph) {
  static char names[kGlyphSlots][16];
  const int number = glyphResourceNumber(glyph);
  if (number == 0) return nullptr;
  char* name = names[glyph];
  std::snprintf(name, sizeof names[0], "IDB_BITMAP%03d", number);
  return name;
}

void resetTilesAndGlyphs(SaverScene& scene) {
  std::fill(std::begin(scene.glyphs.bitmaps), std::end(scene.glyphs.bitmaps), nullptr);
  TilePool& tiles = scene.tiles;
  for (int tile = 0; tile < kPoolSize; ++tile) {
    tiles.x[tile] = -1;
    tiles.y[tile] = -1;
    tiles.state[tile] = TileState::Free;
    tiles.glyph[tile] = -1;
    tiles.widthDivisor[tile] = 2;
    tiles.vx[tile] = 0;
    tiles.vy[tile] = 0;
  }
}

void loadGlyphSet(SaverScene& scene) {
  for (GlyphId glyph = kFirstGlyph; glyph <= kLastGlyph; ++glyph) {
    scene.glyphs.bitmaps[glyph] = loadBitmap(scene.moduleInstance, glyphResourceName(glyph));
  }
}

void placeTiles(SaverScene& scene) {
  const int width = scene.screenWidth;
  const int height = scene.screenHeight;
  // On a screen no larger than one tile there is no room along an edge: the
  // draws are still taken, and every tile stands at the edge's start.
  const int spanX = std::max(width - scene.tileWidth, 1);
  const int spanY = std::max(height - scene.tileHeight, 1);
  for (int tile = 0; tile < kActiveTiles; ++tile) {
    const int side = drawRandom(scene) % 4;
    const int along = drawRandom(scene) % spanX;
    const int down = drawRandom(scene) % spanY;
    std::int32_t& x = scene.tiles.x[tile];
    std::int32_t& y = scene.tiles.y[tile];
    switch (side) {
      case 0:
        x = along;
        y = 0;
        break;
      case 1:
        x = width - scene.tileWidth;
        y = down;
        break;
      case 2:
        x = along;
        y = height - scene.tileHeight;
        break;
      default:
        x = 0;
        y = down;
        break;
    }
  }
}

void assignGlyphs(SaverScene& scene) {
  for (int tile = 0; tile < kActiveTiles; ++tile) {
    const GlyphId glyph = glyphOfTile(tile);
    scene.tiles.glyph[tile] = glyph;
    const bool halfBox = (isHalfWidthGlyph(glyph) && !contains(kFullBoxTiles, tile)) || contains(kHalfBoxTiles, tile);
    scene.tiles.widthDivisor[tile] = halfBox ? 2 : 1;
  }
}

bool selectGlyph(SaverScene& scene, int tile, Frame& frame, int* width, int* height) {
  const GlyphId glyph = scene.tiles.glyph[tile];
  Bitmap* bitmap = glyph >= 0 && glyph < kGlyphSlots ? scene.glyphs.bitmaps[glyph] : nullptr;
  getBitmapSize(bitmap, width, height);
  if (bitmap == nullptr) return false;
  selectBitmap(frame.glyphSurface.get(), bitmap);
  return true;
}

void releaseGlyphSet(SaverScene& scene) {
  for (Bitmap*& slot : scene.glyphs.bitmaps) {
    if (slot != nullptr) {
      deleteBitmap(slot);
      slot = nullptr;
    }
  }
}
