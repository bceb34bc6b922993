#include "saver/tile_glyphs.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/resources.h"
#include "saver/saver.h"

namespace {

constexpr int kGlyphedTiles = 225;

struct GlyphRunCase {
  int firstTile;
  int lastTile;
  int glyph;
};

// Runs whose ends show a misplaced boundary: the square outline of the
// T-shirt and tile 60, the half-width ring, the slash drawn in a full box,
// the glasses, and the first and last tiles.
constexpr GlyphRunCase kKnownRuns[] = {
    {0, 1, 4},      {12, 12, 49},   {13, 34, 24},   {35, 35, 48},   {60, 60, 24},   {109, 109, 43},
    {110, 112, 9},  {113, 113, 55}, {155, 156, 55}, {168, 168, 64}, {181, 181, 11}, {187, 187, 54},
    {188, 189, 42}, {190, 190, 7},  {223, 223, 75}, {224, 224, 20},
};

TEST(TileGlyphs, KnownRunsCarryTheirGlyphs) {
  for (const GlyphRunCase& run : kKnownRuns) {
    for (int tile = run.firstTile; tile <= run.lastTile; ++tile) {
      EXPECT_EQ(glyphOfTile(tile), run.glyph) << "tile " << tile;
    }
  }
}

TEST(TileGlyphs, TilesCarryEveryLoadedGlyphButTheUnusedFive) {
  std::set<int> carried;
  for (int tile = 0; tile < kGlyphedTiles; ++tile) {
    const int glyph = glyphOfTile(tile);
    EXPECT_GE(glyph, 1) << "tile " << tile;
    EXPECT_LE(glyph, 80) << "tile " << tile;
    carried.insert(glyph);
  }
  std::set<int> expected;
  for (int glyph = 1; glyph <= 80; ++glyph) {
    if (glyph != 8 && glyph != 17 && glyph != 25 && glyph != 27 && glyph != 47) {
      expected.insert(glyph);
    }
  }
  EXPECT_EQ(carried, expected);
}

// The half-width glyphs follow from the art: the sixteen drawn 12 pixels
// wide, and every loaded bitmap is as wide as that says.
TEST(TileGlyphs, HalfWidthGlyphsAreTheTwelvePixelArt) {
  std::set<GlyphId> halfWidth;
  for (GlyphId glyph = 1; glyph <= 80; ++glyph) {
    if (isHalfWidthGlyph(glyph)) halfWidth.insert(glyph);
    Bitmap* bitmap = loadBitmap(programResources(), glyphResourceName(glyph));
    ASSERT_NE(bitmap, nullptr) << "glyph " << glyph;
    EXPECT_EQ(bitmap->width, isHalfWidthGlyph(glyph) ? 12 : 24) << "glyph " << glyph;
    deleteBitmap(bitmap);
  }
  std::set<GlyphId> expected = {64, 68};
  for (GlyphId glyph = 36; glyph <= 49; ++glyph) expected.insert(glyph);
  EXPECT_EQ(halfWidth, expected);
  EXPECT_FALSE(isHalfWidthGlyph(0));
  EXPECT_FALSE(isHalfWidthGlyph(81));
}

}  // namespace
