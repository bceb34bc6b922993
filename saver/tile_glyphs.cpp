/*
 * Maps a tile number to the glyph it carries through a table fixed at compile time. The mapping is
 * written as runs of neighbouring tiles that share a glyph; expandGlyphRuns unrolls them into a
 * flat array, and glyphOfTile is then a single array read with no start-up work.
 */
#include "saver/tile_glyphs.h"

#include <array>

namespace {

// The tiles that take part in the animation, 0 to 224, all of which carry a glyph.
constexpr int kGlyphedTiles = 225;

// Tiles `firstTile` to `lastTile` all carry glyph `glyph`.
struct GlyphRun {
  std::int16_t firstTile;
  std::int16_t lastTile;
  std::int8_t glyph;
};

// The glyphs of tiles 0 to 224 as runs of consecutive tiles, in tile order.
constexpr GlyphRun kGlyphRuns[] = {
    {0, 1, 4},      {2, 2, 48},     {3, 3, 36},     {4, 4, 5},      {5, 5, 43},     {6, 6, 36},     {7, 7, 49},
    {8, 8, 48},     {9, 9, 37},     {10, 10, 6},    {11, 11, 38},   {12, 12, 49},   {13, 34, 24},   {35, 38, 48},
    {39, 42, 49},   {43, 44, 39},   {45, 45, 40},   {46, 46, 76},   {47, 47, 33},   {48, 49, 21},   {50, 50, 77},
    {51, 53, 11},   {54, 54, 78},   {55, 56, 79},   {57, 58, 80},   {59, 59, 42},   {60, 60, 24},   {61, 67, 50},
    {68, 68, 37},   {69, 70, 44},   {71, 71, 6},    {72, 73, 51},   {74, 75, 28},   {76, 76, 52},   {77, 80, 6},
    {81, 84, 53},   {85, 88, 33},   {89, 90, 44},   {91, 93, 6},    {94, 96, 54},   {97, 101, 31},  {102, 102, 45},
    {103, 104, 32}, {105, 105, 46}, {106, 106, 34}, {107, 107, 35}, {108, 108, 23}, {109, 109, 43}, {110, 112, 9},
    {113, 113, 55}, {114, 115, 33}, {116, 131, 15}, {132, 132, 13}, {133, 134, 49}, {135, 138, 56}, {139, 140, 41},
    {141, 141, 51}, {142, 142, 28}, {143, 143, 38}, {144, 144, 57}, {145, 145, 58}, {146, 146, 59}, {147, 147, 60},
    {148, 148, 55}, {149, 149, 61}, {150, 150, 62}, {151, 152, 11}, {153, 154, 63}, {155, 158, 55}, {159, 163, 13},
    {164, 164, 51}, {165, 165, 28}, {166, 166, 1},  {167, 167, 26}, {168, 170, 64}, {171, 172, 65}, {173, 173, 66},
    {174, 174, 67}, {175, 175, 68}, {176, 176, 10}, {177, 180, 49}, {181, 185, 11}, {186, 187, 54}, {188, 189, 42},
    {190, 190, 7},  {191, 191, 14}, {192, 193, 12}, {194, 194, 16}, {195, 195, 65}, {196, 197, 37}, {198, 198, 54},
    {199, 199, 2},  {200, 200, 54}, {201, 201, 3},  {202, 202, 18}, {203, 203, 19}, {204, 204, 65}, {205, 205, 7},
    {206, 207, 29}, {208, 208, 22}, {209, 212, 65}, {213, 214, 13}, {215, 215, 30}, {216, 216, 69}, {217, 217, 70},
    {218, 218, 71}, {219, 219, 72}, {220, 220, 73}, {221, 221, 34}, {222, 222, 74}, {223, 223, 75}, {224, 224, 20},
};

using TileGlyphs = std::array<std::int32_t, kGlyphedTiles>;

// Expands the runs into one entry per tile, built by the compiler.
consteval TileGlyphs expandGlyphRuns() {
  // Starts as zeros, so a tile left out of the runs would silently read as glyph 0. The runs must
  // therefore leave no gap.
  TileGlyphs glyphs{};
  for (const GlyphRun& run : kGlyphRuns) {
    // Both ends are inclusive: {13, 34, 24} fills 22 entries, tiles 13 to 34, with glyph 24.
    for (int tile = run.firstTile; tile <= run.lastTile; ++tile) {
      // Runs at compile time, so a run that went past tile 224 would stop the build.
      glyphs[tile] = run.glyph;
    }
  }
  return glyphs;
}

constexpr TileGlyphs kTileGlyphs = expandGlyphRuns();

}  // namespace

// No range check is made here: the caller must keep `tile` within 0 to 224.
std::int32_t glyphOfTile(int tile) { return kTileGlyphs[tile]; }
