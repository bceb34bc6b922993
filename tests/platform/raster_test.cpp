#include "platform/raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr Pixel W = 0xFFFFFFFFu;
constexpr Pixel K = 0xFF000000u;
constexpr Pixel B = 0xFF000080u;  // a navy background

// A bitmap drawn as rows of characters: '#' white, '.' black, 'b' navy.
struct Picture {
  explicit Picture(const std::vector<std::string>& rows)
      : bitmap(createBitmap(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()))) {
    for (int y = 0; y < bitmap->height; ++y) {
      for (int x = 0; x < bitmap->width; ++x) {
        const char ch = rows[y][x];
        bitmap->pixels[y * bitmap->width + x] = ch == '#' ? W : ch == 'b' ? B : K;
      }
    }
    selectBitmap(&surface, bitmap);
  }
  ~Picture() { deleteBitmap(bitmap); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int y = 0; y < bitmap->height; ++y) {
      std::string row;
      for (int x = 0; x < bitmap->width; ++x) {
        const Pixel pixel = bitmap->pixels[y * bitmap->width + x];
        row += pixel == W ? '#' : pixel == B ? 'b' : pixel == K ? '.' : '?';
      }
      out.push_back(row);
    }
    return out;
  }

  Bitmap* bitmap;
  Surface surface;
};

using Rows = std::vector<std::string>;

TEST(RasterTest, FillIsClippedToTheBitmap) {
  Picture target({"....", "....", "...."});
  Brush brush{B};
  fillRect(&target.surface, Rect{-2, 1, 3, 9}, &brush);
  EXPECT_EQ(target.rows(), (Rows{"....", "bbb.", "bbb."}));
  fillRect(&target.surface, Rect{3, 0, 3, 3}, &brush);  // empty rectangle
  EXPECT_EQ(target.rows(), (Rows{"....", "bbb.", "bbb."}));
}

TEST(RasterTest, BrushTakesRedFromTheLowestByte) {
  Brush* brush = createSolidBrush(colourRef(0x12, 0x34, 0x56));
  EXPECT_EQ(brush->colour, 0xFF123456u);
  deleteBrush(brush);
  // Only the low 8 bits of each channel count.
  brush = createSolidBrush(colourRef(256 + 7, 0, 0));
  EXPECT_EQ(brush->colour, 0xFF070000u);
  deleteBrush(brush);
}

TEST(RasterTest, CopyAndOrBlitsClipAtEveryEdge) {
  Picture source({"#.#", ".#.", "###"});
  struct Case {
    int x, y;
    RasterOp op;
    Rows expected;
  };
  const Case cases[] = {
      {1, 1, RasterOp::SourceCopy, {"bbbb", "b#.#", "b.#."}},
      {1, 1, RasterOp::SourcePaint, {"bbbb", "b#b#", "bb#b"}},
      {-1, -1, RasterOp::SourcePaint, {"#bbb", "##bb", "bbbb"}},
      {3, 0, RasterOp::SourceCopy, {"bbb#", "bbb.", "bbb#"}},
      {4, 0, RasterOp::SourceCopy, {"bbbb", "bbbb", "bbbb"}},
  };
  for (const Case& c : cases) {
    Picture target({"bbbb", "bbbb", "bbbb"});
    bitBlt(&target.surface, c.x, c.y, 3, 3, &source.surface, 0, 0, c.op);
    EXPECT_EQ(target.rows(), c.expected) << "at " << c.x << "," << c.y;
  }
}

// Rows wider than a few pixels are ORed several pixels at a time: whole
// groups, a part group at the end, and a row cut short by the target's edge.
TEST(RasterTest, OrBlitOfLongRowsKeepsEveryPixel) {
  Picture source({"#..#.##.#", ".#.#..##."});
  struct Case {
    int x;
    Rows expected;
  };
  const Case cases[] = {
      {1, {"b#bb#b##b#b", "bb#b#bb##bb"}},
      {4, {"bbbb#bb#b##", "bbbbb#b#bb#"}},
  };
  for (const Case& c : cases) {
    Picture target({"bbbbbbbbbbb", "bbbbbbbbbbb"});
    bitBlt(&target.surface, c.x, 0, 9, 2, &source.surface, 0, 0, RasterOp::SourcePaint);
    EXPECT_EQ(target.rows(), c.expected) << "at " << c.x;
  }
}

TEST(RasterTest, BlitReadsOnlyInsideTheSource) {
  Picture source({"##", "##"});
  Picture target({"bbbb", "bbbb"});
  bitBlt(&target.surface, 0, 0, 4, 2, &source.surface, -1, 0, RasterOp::SourceCopy);
  EXPECT_EQ(target.rows(), (Rows{"b##b", "b##b"}));
}

TEST(RasterTest, SqueezeKeepsWhiteOnlyWhereEveryMergedPixelIsWhite) {
  // Four columns into two: each destination column merges two source ones.
  Picture source({"####", "#.##", "..#.", "...."});
  Picture target({"bb", "bb", "bb", "bb"});
  stretchBlt(&target.surface, 0, 0, 2, 4, &source.surface, 0, 0, 4, 4, RasterOp::SourcePaint);
  EXPECT_EQ(target.rows(), (Rows{"##", "b#", "bb", "bb"}));
}

TEST(RasterTest, StretchRepeatsColumns) {
  Picture source({"#.", ".#"});
  Picture target({"bbbbb", "bbbbb"});
  stretchBlt(&target.surface, 1, 0, 4, 2, &source.surface, 0, 0, 2, 2, RasterOp::SourcePaint);
  EXPECT_EQ(target.rows(), (Rows{"b##bb", "bbb##"}));
}

TEST(RasterTest, StretchIsClippedToTheDestination) {
  Picture source({"#.", ".#"});
  Picture target({"bbb", "bbb"});
  stretchBlt(&target.surface, -1, 0, 4, 2, &source.surface, 0, 0, 2, 2, RasterOp::SourcePaint);
  EXPECT_EQ(target.rows(), (Rows{"#bb", "b##"}));
}

// The pixel memory of a frame-sized bitmap is kept for the next bitmap of as
// many pixels, which still has its own size and counts as a new bitmap.
TEST(RasterTest, FrameMemoryIsReusedYetEveryBitmapIsCountedAsMadeAndReleased) {
  const RasterCounters before = rasterCounters();
  Bitmap* first = createBitmap(640, 480);
  Pixel* memory = first->pixels;
  deleteBitmap(first);
  Bitmap* second = createBitmap(480, 640);
  EXPECT_EQ(second->pixels, memory);
  EXPECT_EQ(second->width, 480);
  EXPECT_EQ(second->height, 640);
  deleteBitmap(second);
  EXPECT_EQ(rasterCounters().bitmapsCreated - before.bitmapsCreated, 2);
  EXPECT_EQ(rasterCounters().bitmapsDeleted - before.bitmapsDeleted, 2);
}

}  // namespace
