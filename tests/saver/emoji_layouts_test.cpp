#include "saver/emoji_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "saver/saver.h"
#include "saver/tile_glyphs.h"

namespace {

constexpr int kGlyphedTiles = 225;

bool hasNarrowBitmap(int tile) { return isHalfWidthGlyph(glyphOfTile(tile)); }

// Tiles with a 12-pixel glyph get a half-width box, except 188 and 189; tiles
// 110 to 112 get one although their ring glyph is 24 pixels wide.
bool hasFullBox(int tile) {
  const bool narrowBox = hasNarrowBitmap(tile) && tile != 188 && tile != 189;
  return !narrowBox && !(tile >= 110 && tile <= 112);
}

// A picture draws a tile as wide as its box but never wider than its glyph,
// so a tile covers two grid columns only with a full box and a 24-pixel glyph.
int columnsCovered(int tile) { return hasFullBox(tile) && !hasNarrowBitmap(tile) ? 2 : 1; }

TEST(EmojiLayouts, EveryCellIsEmptyOrATileInPlay) {
  int filled = 0;
  for (int emoji = 0; emoji < kEmojiCount; ++emoji) {
    for (int row = 0; row < kLayoutRows; ++row) {
      for (int column = 0; column < kLayoutColumns; ++column) {
        const int tile = layoutCell(emoji, row, column);
        EXPECT_GE(tile, -1) << emoji << " " << row << " " << column;
        EXPECT_LT(tile, kGlyphedTiles) << emoji << " " << row << " " << column;
        filled += tile != -1;
      }
    }
  }
  EXPECT_EQ(filled, 551);
}

TEST(EmojiLayouts, NoPictureUsesATileTwice) {
  for (int emoji = 0; emoji < kEmojiCount; ++emoji) {
    std::set<int> seen;
    for (int row = 0; row < kLayoutRows; ++row) {
      for (int column = 0; column < kLayoutColumns; ++column) {
        const int tile = layoutCell(emoji, row, column);
        if (tile != -1) {
          EXPECT_TRUE(seen.insert(tile).second) << "picture " << emoji << " tile " << tile;
        }
      }
    }
  }
}

TEST(EmojiLayouts, DrawnTilesNeitherOverlapNorLeaveTheGrid) {
  // The cells whose full-box tile has a filled cell to its right; only the
  // 12-pixel slash of tiles 188 and 189 leaves room for that.
  std::vector<std::tuple<int, int, int, int>> crowded;
  for (int emoji = 0; emoji < kEmojiCount; ++emoji) {
    for (int row = 0; row < kLayoutRows; ++row) {
      int coveredUpTo = 0;
      for (int column = 0; column < kLayoutColumns; ++column) {
        const int tile = layoutCell(emoji, row, column);
        if (tile == -1) {
          continue;
        }
        EXPECT_GE(column, coveredUpTo) << "picture " << emoji << " row " << row << " column " << column;
        coveredUpTo = column + columnsCovered(tile);
        EXPECT_LE(coveredUpTo, kLayoutColumns) << "picture " << emoji << " tile " << tile;
        if (hasFullBox(tile) && column + 1 < kLayoutColumns && layoutCell(emoji, row, column + 1) != -1) {
          crowded.emplace_back(emoji, row, column, tile);
        }
      }
    }
  }
  const std::vector<std::tuple<int, int, int, int>> expected = {
      {3, 1, 9, 189}, {18, 2, 7, 188}, {32, 5, 5, 188}, {32, 5, 12, 189}};
  EXPECT_EQ(crowded, expected);
}

struct PictureOutline {
  int emoji;
  int tiles;
  int firstRow;
  int lastRow;
  int firstColumn;  // leftmost column covered by a drawn tile
  int lastColumn;   // rightmost column covered by a drawn tile
  int firstCellRow;
  int firstCellColumn;
};

constexpr PictureOutline kOutlines[] = {
    {0, 13, 2, 4, 4, 15, 2, 6},  {1, 24, 1, 5, 3, 16, 1, 4},  {2, 27, 1, 5, 0, 18, 1, 4},  {3, 24, 1, 6, 4, 17, 1, 9},
    {4, 28, 1, 5, 4, 15, 1, 7},  {5, 12, 2, 4, 6, 11, 2, 7},  {6, 22, 1, 5, 4, 15, 1, 4},  {7, 15, 2, 4, 4, 15, 2, 6},
    {8, 19, 1, 6, 8, 16, 1, 12}, {9, 18, 1, 5, 5, 14, 1, 8},  {10, 26, 2, 5, 4, 15, 2, 4}, {11, 14, 2, 5, 5, 14, 2, 5},
    {12, 11, 2, 4, 4, 11, 2, 5}, {13, 36, 0, 6, 0, 17, 0, 0}, {14, 18, 1, 5, 6, 13, 1, 7}, {15, 9, 2, 4, 6, 11, 2, 8},
    {16, 8, 2, 4, 6, 13, 2, 8},  {17, 22, 1, 5, 0, 19, 1, 7}, {18, 20, 2, 4, 0, 17, 2, 1}, {19, 16, 2, 4, 3, 16, 2, 5},
    {20, 14, 1, 6, 7, 12, 1, 8}, {21, 11, 2, 5, 5, 14, 2, 5}, {22, 22, 1, 6, 5, 14, 1, 7}, {23, 15, 2, 4, 5, 14, 2, 5},
    {24, 9, 1, 5, 7, 12, 1, 9},  {25, 9, 2, 5, 7, 12, 2, 7},  {26, 19, 1, 5, 5, 16, 1, 8}, {27, 9, 2, 4, 7, 14, 2, 9},
    {28, 5, 3, 3, 5, 13, 3, 5},  {29, 6, 2, 4, 7, 12, 2, 9},  {30, 7, 2, 4, 7, 12, 2, 9},  {31, 17, 2, 5, 3, 18, 2, 7},
    {32, 26, 2, 6, 4, 15, 2, 4},
};

// Row 0 belongs to the carp streamer alone; every other picture starts lower.
TEST(EmojiLayouts, PicturesHaveTheirSizeRowsColumnsAndFirstCell) {
  for (const PictureOutline& expected : kOutlines) {
    PictureOutline actual{expected.emoji, 0, kLayoutRows, -1, kLayoutColumns, -1, -1, -1};
    for (int row = 0; row < kLayoutRows; ++row) {
      for (int column = 0; column < kLayoutColumns; ++column) {
        const int tile = layoutCell(expected.emoji, row, column);
        if (tile == -1) {
          continue;
        }
        if (actual.tiles++ == 0) {
          actual.firstCellRow = row;
          actual.firstCellColumn = column;
        }
        actual.firstRow = std::min(actual.firstRow, row);
        actual.lastRow = std::max(actual.lastRow, row);
        actual.firstColumn = std::min(actual.firstColumn, column);
        actual.lastColumn = std::max(actual.lastColumn, column + columnsCovered(tile) - 1);
      }
    }
    SCOPED_TRACE(expected.emoji);
    EXPECT_EQ(actual.tiles, expected.tiles);
    EXPECT_EQ(actual.firstRow, expected.firstRow);
    EXPECT_EQ(actual.lastRow, expected.lastRow);
    EXPECT_EQ(actual.firstColumn, expected.firstColumn);
    EXPECT_EQ(actual.lastColumn, expected.lastColumn);
    EXPECT_EQ(actual.firstCellRow, expected.firstCellRow);
    EXPECT_EQ(actual.firstCellColumn, expected.firstCellColumn);
  }
}

TEST(EmojiLayouts, EveryTileButSixtyIsInAPictureAndSomeAreShared) {
  std::vector<int> pictures(kGlyphedTiles, 0);
  for (int emoji = 0; emoji < kEmojiCount; ++emoji) {
    for (int row = 0; row < kLayoutRows; ++row) {
      for (int column = 0; column < kLayoutColumns; ++column) {
        const int tile = layoutCell(emoji, row, column);
        if (tile != -1) {
          ++pictures[tile];
        }
      }
    }
  }
  for (int tile = 0; tile < kGlyphedTiles; ++tile) {
    if (tile == 60) {
      EXPECT_EQ(pictures[tile], 0);
    } else {
      EXPECT_GE(pictures[tile], 1) << "tile " << tile;
    }
  }
  EXPECT_EQ(pictures[74], 15);
  EXPECT_EQ(pictures[85], 13);
}

struct CellCase {
  int emoji;
  int row;
  int column;
  int tile;
};

// Corners and edges of the grid, the glasses row, the slash cells that are
// followed by a neighbour, and empty cells right beside filled ones.
constexpr CellCase kCells[] = {
    {0, 2, 6, 219},  {0, 2, 7, -1},   {0, 4, 4, 2},     {0, 4, 15, 40},   {3, 1, 9, 189},
    {3, 1, 10, 89},  {6, 1, 4, 13},   {6, 5, 12, 34},   {13, 0, 0, 113},  {13, 0, 1, -1},
    {13, 6, 0, 115}, {13, 6, 19, -1}, {17, 4, 18, 165}, {17, 4, 19, -1},  {28, 3, 5, 155},
    {28, 3, 6, -1},  {28, 3, 7, 168}, {28, 3, 8, 156},  {28, 3, 10, 181}, {28, 3, 12, 223},
    {28, 3, 13, -1}, {31, 5, 17, 53}, {32, 5, 12, 189}, {32, 5, 13, 72},  {32, 6, 11, 93},
};

TEST(EmojiLayouts, KnownCellsHoldTheirTiles) {
  for (const CellCase& cell : kCells) {
    EXPECT_EQ(layoutCell(cell.emoji, cell.row, cell.column), cell.tile)
        << cell.emoji << " " << cell.row << " " << cell.column;
  }
}

}  // namespace
