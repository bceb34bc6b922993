// Frames kept between paints: however the drawing changes from one paint to
// the next, the window's pixels end exactly as drawing every call afresh
// would leave them, and the rectangles reported changed hold every pixel
// that did change.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/raster.h"

namespace {

// One call of a paint, as the scene makes them: fills, copies and ORs of
// source bitmaps (unscaled and stretched), and text-like strokes.
struct Call {
  enum Kind { Fill, Blit, Stretch, Strokes } kind = Fill;
  Rect rect;
  Pixel colour = 0;
  int source = 0;
  int sourceWidth = 0;
  int sourceHeight = 0;
  RasterOp op = RasterOp::SourcePaint;
  int strokeHeight = 0;
};

// A painter like a text renderer: a hook of `height` rows at (x, y) in the
// surface's text colour, clipped to its bitmap.
void paintHook(Surface* surface, int x, int y, int height) {
  Bitmap& target = *surface->selected;
  const Pixel ink = pixelOfColour(surface->textColour);
  const auto put = [&](int px, int py) {
    if (px >= 0 && py >= 0 && px < target.width && py < target.height) {
      target.pixels[static_cast<std::size_t>(py) * target.width + px] = ink;
    }
  };
  for (int row = 0; row < height; ++row) put(x + (row % 3), y + row);
  for (int column = 0; column < 6; ++column) put(x + column, y + height - 1);
}

struct Sources {
  std::vector<Bitmap*> bitmaps;
  std::vector<Surface> surfaces;

  void make(std::mt19937& random) {
    release();
    const int sizes[][2] = {{6, 6}, {3, 6}, {5, 4}, {8, 3}};
    surfaces.resize(4);
    for (int at = 0; at < 4; ++at) {
      Bitmap* bitmap = createBitmap(sizes[at][0], sizes[at][1]);
      for (int pixel = 0; pixel < bitmap->width * bitmap->height; ++pixel) {
        bitmap->pixels[pixel] = random() % 3 == 0 ? 0xFFFFFFFFu : pixelFromRgb(random() % 4 * 60, 0, random() % 2 * 90);
      }
      bitmaps.push_back(bitmap);
      selectBitmap(&surfaces[at], bitmap);
    }
  }
  void release() {
    for (Bitmap* bitmap : bitmaps) deleteBitmap(bitmap);
    bitmaps.clear();
  }
  ~Sources() { release(); }
};

void drawCalls(Surface* frameSurface, Sources& sources, const std::vector<Call>& calls) {
  setTextColour(frameSurface, colourRef(255, 255, 255));
  for (const Call& call : calls) {
    Surface& source = sources.surfaces[call.source];
    const int width = call.rect.right - call.rect.left;
    const int height = call.rect.bottom - call.rect.top;
    switch (call.kind) {
      case Call::Fill: {
        Brush brush{call.colour};
        fillRect(frameSurface, call.rect, &brush);
        break;
      }
      case Call::Blit:
        bitBlt(frameSurface, call.rect.left, call.rect.top, width, height, &source, 0, 0, call.op);
        break;
      case Call::Stretch:
        stretchBlt(frameSurface, call.rect.left, call.rect.top, width, height, &source, 0, 0, call.sourceWidth,
                   call.sourceHeight, call.op);
        break;
      case Call::Strokes: {
        const int strokeHeight = call.strokeHeight;
        paintStrokes(frameSurface, call.rect.left, call.rect.top,
                     [strokeHeight](Surface* surface, int x, int y) { paintHook(surface, x, y, strokeHeight); });
        break;
      }
    }
  }
}

// One paint as the saver window procedure makes it: a frame compatible with
// the window's surface, the calls, one copy of the whole frame.
void paintKept(Surface& window, Sources& sources, const std::vector<Call>& calls) {
  Bitmap& screen = *window.selected;
  Bitmap* image = createCompatibleBitmap(&window, screen.width, screen.height);
  Surface frameSurface;
  selectBitmap(&frameSurface, image);
  drawCalls(&frameSurface, sources, calls);
  bitBlt(&window, 0, 0, screen.width, screen.height, &frameSurface, 0, 0, RasterOp::SourceCopy);
  deleteBitmap(image);
}

std::vector<Pixel> paintAfresh(int width, int height, Sources& sources, const std::vector<Call>& calls) {
  Bitmap* image = createBitmap(width, height);
  Surface frameSurface;
  selectBitmap(&frameSurface, image);
  drawCalls(&frameSurface, sources, calls);
  std::vector<Pixel> pixels(image->pixels, image->pixels + static_cast<std::size_t>(width) * height);
  deleteBitmap(image);
  return pixels;
}

// A scene-like drawing that changes a little from paint to paint: a
// background, tiles that move, a caption that comes down.
struct Scene {
  int width = 48;
  int height = 36;
  Pixel background = pixelFromRgb(0, 0, 128);
  std::vector<Call> tiles;
  int captionY = -4;

  void start(std::mt19937& random) {
    tiles.clear();
    for (int at = 0; at < 12; ++at) tiles.push_back(randomTile(random));
  }
  Call randomTile(std::mt19937& random) const {
    Call call;
    call.kind = random() % 2 == 0 ? Call::Blit : Call::Stretch;
    call.source = static_cast<int>(random() % 4);
    call.sourceWidth = 3 + static_cast<int>(random() % 6);
    call.sourceHeight = 3 + static_cast<int>(random() % 6);
    const int left = static_cast<int>(random() % (width + 8)) - 4;
    const int top = static_cast<int>(random() % (height + 8)) - 4;
    call.rect = {left, top, left + 2 + static_cast<int>(random() % 9), top + 2 + static_cast<int>(random() % 9)};
    call.op = random() % 5 == 0 ? RasterOp::SourceCopy : RasterOp::SourcePaint;
    return call;
  }
  void step(std::mt19937& random) {
    for (Call& tile : tiles) {
      if (random() % 3 != 0) continue;
      const int dx = static_cast<int>(random() % 5) - 2;
      const int dy = static_cast<int>(random() % 5) - 2;
      tile.rect = {tile.rect.left + dx, tile.rect.top + dy, tile.rect.right + dx, tile.rect.bottom + dy};
    }
    if (random() % 10 == 0) tiles[random() % tiles.size()] = randomTile(random);
    if (random() % 12 == 0) background = pixelFromRgb(random() % 3 * 128, 0, random() % 2 * 255);
    captionY = captionY > height ? -4 : captionY + static_cast<int>(random() % 3);
  }
  std::vector<Call> calls() const {
    std::vector<Call> all;
    Call fill;
    fill.rect = {0, 0, width, height};
    fill.colour = background;
    all.push_back(fill);
    all.insert(all.end(), tiles.begin(), tiles.end());
    Call caption;
    caption.kind = Call::Strokes;
    caption.rect = {5, captionY, 5, captionY};
    caption.strokeHeight = 5;
    all.push_back(caption);
    return all;
  }
};

std::string describe(const Rect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "-" + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom);
}

bool inside(const std::vector<Rect>& rects, int x, int y) {
  for (const Rect& rect : rects) {
    if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) return true;
  }
  return false;
}

// Many paints of a changing drawing, with the turns a live window sees:
// sources reloaded (a restarted scene), the window resized, its pixels
// written by someone else between paints or taken over by other ones, a
// paint drawn twice, and paints nobody sees (the window covered) that must
// leave its pixels alone and not spoil the next seen paint.
TEST(KeptFrameTest, EveryPaintEndsAsDrawingItAfreshAndReportsEveryChangedPixel) {
  std::mt19937 random(2026);
  Sources sources;
  sources.make(random);
  Scene scene;
  scene.start(random);
  Bitmap* screen = createBitmap(scene.width, scene.height);
  std::fill(screen->pixels, screen->pixels + scene.width * scene.height, kPixelOpaque);
  Surface window;
  selectBitmap(&window, screen);
  std::vector<Pixel> before(screen->pixels, screen->pixels + scene.width * scene.height);
  for (int paint = 0; paint < 600; ++paint) {
    SCOPED_TRACE("paint " + std::to_string(paint));
    const unsigned turn = random() % 40;
    if (turn == 0) sources.make(random);
    if (turn == 1) {
      // A resize: the window's pixels are new ones.
      deleteBitmap(screen);
      scene.width = 30 + static_cast<int>(random() % 30);
      scene.height = 20 + static_cast<int>(random() % 30);
      screen = createBitmap(scene.width, scene.height);
      std::fill(screen->pixels, screen->pixels + scene.width * scene.height, kPixelOpaque);
      selectBitmap(&window, screen);
      takeChangedRects(*screen);
      before.assign(screen->pixels, screen->pixels + scene.width * scene.height);
      scene.start(random);
    }
    if (turn == 2) {
      Brush scribble{pixelFromRgb(1, 2, 3)};
      fillRect(&window, Rect{2, 2, 9, 9}, &scribble);
    }
    if (turn == 3) {
      screen->pixels[5] = pixelFromRgb(9, 9, 9);
      markBitmapWritten(*screen, Rect{5, 0, 6, 1});
    }
    if (turn == 5) {
      // The window's pixels taken over by a bitmap of the same size that
      // holds what they held.
      Bitmap* replacement = createBitmap(scene.width, scene.height);
      std::copy(screen->pixels, screen->pixels + scene.width * scene.height, replacement->pixels);
      deleteBitmap(screen);
      screen = replacement;
      selectBitmap(&window, screen);
    }
    if (turn == 6) {
      Bitmap* const shownBitmap = window.selected;
      window.selected = nullptr;
      window.unseen = true;
      for (int unseen = 0; unseen < 3; ++unseen) {
        scene.step(random);
        Bitmap* image = createCompatibleBitmap(&window, scene.width, scene.height);
        Surface frameSurface;
        selectBitmap(&frameSurface, image);
        drawCalls(&frameSurface, sources, scene.calls());
        bitBlt(&window, 0, 0, scene.width, scene.height, &frameSurface, 0, 0, RasterOp::SourceCopy);
        deleteBitmap(image);
      }
      window.unseen = false;
      window.selected = shownBitmap;
      ASSERT_EQ(std::vector<Pixel>(screen->pixels, screen->pixels + scene.width * scene.height), before)
          << "an unseen paint drew on the window";
    }
    if (turn >= 2 && turn <= 3) before.assign(screen->pixels, screen->pixels + scene.width * scene.height);
    takeChangedRects(*screen);
    if (turn != 4) scene.step(random);

    const std::vector<Call> calls = scene.calls();
    paintKept(window, sources, calls);
    const std::vector<Pixel> expected = paintAfresh(scene.width, scene.height, sources, calls);
    const std::vector<Pixel> shown(screen->pixels, screen->pixels + scene.width * scene.height);
    ASSERT_EQ(shown, expected);

    const std::vector<Rect> changed = takeChangedRects(*screen);
    for (std::size_t i = 0; i < changed.size(); ++i) {
      for (std::size_t j = i + 1; j < changed.size(); ++j) {
        const Rect& a = changed[i];
        const Rect& b = changed[j];
        ASSERT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
            << describe(a) << " overlaps " << describe(b);
      }
    }
    for (int y = 0; y < scene.height; ++y) {
      for (int x = 0; x < scene.width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * scene.width + x;
        if (shown[at] != before[at]) {
          ASSERT_TRUE(inside(changed, x, y)) << "pixel " << x << "," << y;
        }
      }
    }
    if (turn == 4) {
      EXPECT_TRUE(changed.empty()) << "the same paint again changed " << changed.size();
    }
    before = shown;
  }
  deleteBitmap(screen);
}

// The work of a paint that changes little is the rectangles that changed:
// the same paint again copies nothing, and a moved tile copies its old and
// new boxes.
TEST(KeptFrameTest, ASecondPaintCopiesOnlyWhatMoved) {
  std::mt19937 random(7);
  Sources sources;
  sources.make(random);
  Bitmap* screen = createBitmap(64, 40);
  Surface window;
  selectBitmap(&window, screen);
  Call fill;
  fill.rect = {0, 0, 64, 40};
  fill.colour = pixelFromRgb(0, 0, 255);
  Call tile;
  tile.kind = Call::Blit;
  tile.rect = {10, 10, 16, 16};
  paintKept(window, sources, {fill, tile});
  EXPECT_EQ(takeChangedRects(*screen), (std::vector<Rect>{{0, 0, 64, 40}}));

  paintKept(window, sources, {fill, tile});
  EXPECT_TRUE(takeChangedRects(*screen).empty());

  Call moved = tile;
  moved.rect = {30, 20, 36, 26};
  paintKept(window, sources, {fill, moved});
  std::vector<Rect> changed = takeChangedRects(*screen);
  std::sort(changed.begin(), changed.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
  EXPECT_EQ(changed, (std::vector<Rect>{{10, 10, 16, 16}, {30, 20, 36, 26}}));
  EXPECT_EQ(std::vector<Pixel>(screen->pixels, screen->pixels + 64 * 40), paintAfresh(64, 40, sources, {fill, moved}));
  deleteBitmap(screen);
}

// A window that shows its frames from two buffers in turn: each buffer is
// brought up to date with only what changed since it was last copied to,
// which is the changes of both paints since.
TEST(KeptFrameTest, BuffersTakenInTurnEachGetOnlyWhatTheyLack) {
  std::mt19937 random(5);
  Sources sources;
  sources.make(random);
  Bitmap* buffers[] = {createBitmap(64, 40), createBitmap(64, 40)};
  Surface window;
  Call fill;
  fill.rect = {0, 0, 64, 40};
  fill.colour = pixelFromRgb(0, 0, 255);
  Call tile;
  tile.kind = Call::Blit;
  const Rect places[] = {{2, 2, 8, 8}, {20, 10, 26, 16}, {40, 25, 46, 31}};
  const auto paintAt = [&](int buffer, int place) {
    tile.rect = places[place];
    selectBitmap(&window, buffers[buffer]);
    takeChangedRects(*buffers[buffer]);
    paintKept(window, sources, {fill, tile});
    EXPECT_EQ(std::vector<Pixel>(buffers[buffer]->pixels, buffers[buffer]->pixels + 64 * 40),
              paintAfresh(64, 40, sources, {fill, tile}));
    std::vector<Rect> changed = takeChangedRects(*buffers[buffer]);
    std::sort(changed.begin(), changed.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
    return changed;
  };
  // What changed on the frame itself, whichever buffer took it: all that
  // differs from the frame shown before.
  const auto frameChanges = [&] {
    std::vector<Rect> changes;
    EXPECT_TRUE(takeKeptFrameChanges(window, changes));
    std::sort(changes.begin(), changes.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
    return changes;
  };
  paintAt(0, 0);
  EXPECT_EQ(frameChanges(), (std::vector<Rect>{{0, 0, 64, 40}})) << "the first frame is new everywhere";
  // At the first change of buffer the frame takes pixels of its own, drawn
  // whole: they may all have changed.
  paintAt(1, 0);
  frameChanges();
  paintAt(0, 1);
  EXPECT_EQ(frameChanges(), (std::vector<Rect>{places[0], places[1]}));
  EXPECT_EQ(paintAt(1, 2), (std::vector<Rect>{places[0], places[1], places[2]}))
      << "the second buffer lacks the tile's moves of both paints";
  EXPECT_EQ(frameChanges(), (std::vector<Rect>{places[1], places[2]})) << "the frame differs by the last move only";
  EXPECT_EQ(paintAt(0, 2), (std::vector<Rect>{places[1], places[2]})) << "the first lacks the last move only";
  EXPECT_TRUE(frameChanges().empty()) << "a buffer brought up to the frame shown changes nothing seen";
  EXPECT_TRUE(paintAt(1, 2).empty()) << "the second holds the frame already";
  std::vector<Rect> none;
  EXPECT_FALSE(takeKeptFrameChanges(Surface{}, none)) << "a surface that keeps no frame knows nothing";
  deleteBitmap(buffers[0]);
  deleteBitmap(buffers[1]);
}

// Strokes far taller than a line of text are found whole, and strokes that
// start above the frame are cut at its edge as on a frame drawn afresh.
TEST(KeptFrameTest, StrokesOfAnyHeightAndPlaceAreTakenWhole) {
  std::mt19937 random(11);
  Sources sources;
  sources.make(random);
  Bitmap* screen = createBitmap(40, 200);
  Surface window;
  selectBitmap(&window, screen);
  Call fill;
  fill.rect = {0, 0, 40, 200};
  fill.colour = pixelFromRgb(128, 0, 0);
  for (const auto& [y, height] : std::vector<std::pair<int, int>>{{50, 140}, {-30, 40}, {195, 20}, {-300, 10}}) {
    Call strokes;
    strokes.kind = Call::Strokes;
    strokes.rect = {4, y, 4, y};
    strokes.strokeHeight = height;
    paintKept(window, sources, {fill, strokes});
    EXPECT_EQ(std::vector<Pixel>(screen->pixels, screen->pixels + 40 * 200),
              paintAfresh(40, 200, sources, {fill, strokes}))
        << "strokes at " << y << " of " << height << " rows";
  }
  deleteBitmap(screen);
}

// Rectangles that overlap or touch become their bounding box when it covers
// little more than they do; the rest are cut apart, the larger kept whole.
TEST(MergeRectsTest, MergesWhereTheBoxIsCheapAndCutsTheRestApart) {
  struct Case {
    std::vector<Rect> given;
    std::vector<Rect> merged;
  };
  const Case cases[] = {
      {{{0, 0, 4, 4}, {10, 10, 12, 12}}, {{0, 0, 4, 4}, {10, 10, 12, 12}}},
      {{{0, 0, 4, 4}, {4, 0, 8, 4}}, {{0, 0, 8, 4}}},
      {{{0, 0, 4, 4}, {2, 2, 6, 6}, {5, 0, 9, 1}}, {{0, 0, 9, 6}}},
      // The box of the first two reaches the third, which neither touched.
      {{{0, 0, 2, 2}, {8, 8, 10, 10}, {0, 6, 3, 10}, {1, 2, 9, 8}}, {{0, 0, 10, 10}}},
      {{{3, 3, 3, 9}, {0, 0, 1, 1}}, {{0, 0, 1, 1}}},
      // A row of tiles, each touching the next, and a tile's old and new place.
      {{{48, 0, 72, 24}, {0, 0, 24, 24}, {24, 0, 48, 24}}, {{0, 0, 72, 24}}},
      {{{100, 100, 124, 124}, {108, 100, 132, 124}}, {{100, 100, 132, 124}}},
      // Two edges of the border run that meet in a corner stay two.
      {{{0, 0, 24, 480}, {0, 0, 640, 24}}, {{0, 0, 640, 24}, {0, 24, 24, 480}}},
      {{{0, 0, 100, 100}, {50, 90, 300, 100}}, {{0, 0, 100, 100}, {100, 90, 300, 100}}},
      // Of two crossing bars, the second loses the middle.
      {{{0, 40, 200, 60}, {90, 0, 110, 200}}, {{90, 0, 110, 40}, {0, 40, 200, 60}, {90, 60, 110, 200}}},
  };
  for (const Case& c : cases) {
    std::vector<Rect> rects = c.given;
    mergeRects(rects);
    EXPECT_EQ(rects, c.merged);
  }
}

}  // namespace
