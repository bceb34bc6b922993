// The saver window: creation, the frame loop, the wobble, the border run and
// the background, checked against worked facts of the saver's behaviour.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "saver/saver.h"
#include "support/scene_host.h"

using enum TileState;
using enum ShowPhase;

namespace {

// The generator as the scene uses it: `count` draws after seeding with `seed`.
CrtRandom generatorAfter(std::uint32_t seed, int count) {
  CrtRandom random;
  crtSrand(random, seed);
  for (int draw = 0; draw < count; ++draw) crtRand(random);
  return random;
}

TEST(SaverCreationTest, TilesStartAtTheSamePlacesOnEveryStart) {
  SaverWindow saver(1024, 768);
  const TilePool& tiles = saver.scene().tiles;
  EXPECT_EQ(std::make_pair(tiles.x[0], tiles.y[0]), std::make_pair(1000, 382));
  EXPECT_EQ(std::make_pair(tiles.x[1], tiles.y[1]), std::make_pair(169, 0));
  EXPECT_EQ(std::make_pair(tiles.x[2], tiles.y[2]), std::make_pair(358, 744));
  EXPECT_EQ(std::make_pair(tiles.x[5], tiles.y[5]), std::make_pair(0, 38));
  for (int tile = 0; tile < 5; ++tile) EXPECT_NE(tiles.x[tile], 0) << tile;

  // Counted by the side drawn, which the position shows: a left-edge tile
  // never stands at x = 0 on the top or bottom edge by chance here.
  std::array<int, 4> perEdge{};
  for (int tile = 0; tile < kActiveTiles; ++tile) {
    const int x = tiles.x[tile];
    const int y = tiles.y[tile];
    if (x == 0)
      ++perEdge[3];
    else if (y == 0)
      ++perEdge[0];
    else if (x == 1000)
      ++perEdge[1];
    else if (y == 744)
      ++perEdge[2];
    else
      ADD_FAILURE() << "tile " << tile << " is on no edge";
  }
  EXPECT_EQ(perEdge, (std::array<int, 4>{68, 50, 54, 53}));
  // 675 draws from the generator's initial state, not from the clock.
  EXPECT_EQ(saver.scene().random.seed, generatorAfter(1, 675).seed);
}

// Another monitor's scene starts its pictures in turn further on and seeds
// its generator further on; the first monitor's runs as before.
TEST(SaverCreationTest, AMonitorsVariationMovesItsFirstPictureAndItsStream) {
  SaverWindow first(320, 240, "[Tazuneko]\nDSP=0\n");
  SaverWindow other(320, 240, "[Tazuneko]\nDSP=0\n");
  ScreenSaverProc(&other.window, WM_DESTROY, 0, 0);
  other.host.variation = {12345, 35};
  ScreenSaverProc(&other.window, WM_CREATE, 0, 0);
  EXPECT_EQ(first.scene().nextInOrder, 0);
  EXPECT_EQ(other.scene().nextInOrder, 2) << "35 pictures on, in a round of 33";
  // The same frame as a first monitor's whose clock stood that much later.
  SaverWindow later(320, 240, "[Tazuneko]\nDSP=0\n");
  later.host.clock = 1000 + 12345;
  first.paint();
  other.paint();
  later.paint();
  EXPECT_EQ(other.scene().random.seed, later.scene().random.seed);
  EXPECT_NE(other.scene().random.seed, first.scene().random.seed);
}

TEST(SaverCreationTest, StartValuesOfTheWholeScene) {
  SaverWindow saver(1024, 768);
  const SaverScene& scene = saver.scene();
  EXPECT_EQ(scene.screenWidth, 1024);
  EXPECT_EQ(scene.screenHeight, 768);
  EXPECT_EQ(scene.tileWidth, 24);
  EXPECT_EQ(scene.currentEmoji, -1);
  EXPECT_EQ(scene.phase, Gathering);
  EXPECT_EQ(scene.bobOffset, 0);
  EXPECT_EQ(scene.bobStep, -2);
  EXPECT_EQ(scene.settings, Settings{});
  EXPECT_FALSE(scene.randomColour);
  for (int tile = kActiveTiles; tile < kPoolSize; ++tile) {
    EXPECT_EQ(scene.tiles.x[tile], -1);
    EXPECT_EQ(scene.tiles.y[tile], -1);
    EXPECT_EQ(scene.tiles.glyph[tile], -1);
    EXPECT_EQ(scene.tiles.state[tile], Free);
    EXPECT_EQ(scene.tiles.widthDivisor[tile], 2);
  }
  // The drawn boxes: half width for half-width glyphs, with the two groups
  // of exceptions.
  struct Box {
    int tile, divisor;
  };
  for (const Box& box : {Box{0, 1}, Box{2, 2}, Box{13, 1}, Box{59, 2}, Box{110, 2}, Box{112, 2}, Box{168, 2},
                         Box{175, 2}, Box{188, 1}, Box{189, 1}, Box{173, 1}}) {
    EXPECT_EQ(scene.tiles.widthDivisor[box.tile], box.divisor) << "tile " << box.tile;
  }
  for (int slot = 0; slot < kGlyphSlots; ++slot) {
    EXPECT_EQ(scene.glyphs.bitmaps[slot] != nullptr, slot >= 1 && slot <= 80) << "slot " << slot;
  }
}

TEST(SaverCreationTest, StoredSettingsSetTheColours) {
  SaverWindow random(1024, 768, "[Tazuneko]\nRGBR=128\nRGBG=0\nRGBB=7\nDSP=0\nCOMM=1\n");
  EXPECT_TRUE(random.scene().randomColour);
  EXPECT_EQ(random.scene().currentColour, (Colour{128, 0, 7}));
  EXPECT_EQ(random.scene().targetColour, (Colour{128, 0, 7}));
  EXPECT_EQ(random.scene().settings.pattern, 0);
  EXPECT_EQ(random.scene().settings.showComments, 1);
  SaverWindow fixed(1024, 768, "[Tazuneko]\nRGBR=10\nRGBG=20\nRGBB=30\n");
  EXPECT_FALSE(fixed.scene().randomColour);
  fixed.paint();
  EXPECT_EQ(fixed.host.pixel(500, 300), pixelFromRgb(10, 20, 30));
}

TEST(SaverWindowTest, MessagesReachTheDefaultProcedureAfterTheirWork) {
  SaverWindow saver;
  EXPECT_EQ(saver.host.defaultMessages, (std::vector<Message>{WM_CREATE}));
  EXPECT_EQ(ScreenSaverProc(&saver.window, WM_PAINT, 0, 0), 77);
  EXPECT_EQ(ScreenSaverProc(&saver.window, WM_TIMER, 5, 0), 77);  // any timer id is the frame timer
  EXPECT_EQ(saver.scene().bobOffset, -2);
  EXPECT_EQ(ScreenSaverProc(&saver.window, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(ScreenSaverProc(&saver.window, WM_KEYDOWN, 0, 0), 77);
  EXPECT_EQ(saver.host.defaultMessages, (std::vector<Message>{WM_CREATE, WM_PAINT, WM_TIMER, WM_KEYDOWN}));

  const RasterCounters before = rasterCounters();
  EXPECT_EQ(ScreenSaverProc(&saver.window, WM_DESTROY, 0, 0), 0);
  EXPECT_EQ(saver.host.defaultMessages.size(), 4u);
  EXPECT_EQ(saver.host.timersKilled, (std::vector<unsigned>{1}));
  EXPECT_EQ(saver.host.quitCodes, (std::vector<int>{0}));
  EXPECT_EQ(rasterCounters().bitmapsDeleted - before.bitmapsDeleted, 80);
  EXPECT_EQ(saver.window.userData, nullptr);
}

TEST(SaverWindowTest, EveryPaintIsOneFrameAndRearmsTheTimer) {
  SaverWindow saver;
  EXPECT_TRUE(saver.host.timersSet.empty());  // no timer before the first paint
  const RasterCounters before = rasterCounters();
  saver.paint();
  saver.paint();  // a repaint not caused by the timer
  EXPECT_EQ(saver.host.timersSet, (std::vector<std::pair<unsigned, unsigned>>{{1, 90}, {1, 90}}));
  EXPECT_EQ(saver.scene().bobOffset, 0);
  EXPECT_EQ(saver.host.paintsBegun, 2);
  EXPECT_EQ(saver.host.paintsEnded, 2);
  // Every paint releases the two surfaces, the image and the brush it made.
  const RasterCounters& after = rasterCounters();
  EXPECT_EQ(after.bitmapsCreated - before.bitmapsCreated, 2);
  EXPECT_EQ(after.bitmapsDeleted - before.bitmapsDeleted, 2);
  EXPECT_EQ(after.surfacesCreated - before.surfacesCreated, 4);
  EXPECT_EQ(after.surfacesDeleted - before.surfacesDeleted, 4);
  EXPECT_EQ(after.brushesCreated - before.brushesCreated, 2);
  EXPECT_EQ(after.brushesDeleted - before.brushesDeleted, 2);
  saver.tick();
  EXPECT_EQ(saver.host.invalidations, (std::vector<bool>{true}));
}

TEST(SaverWindowTest, TheWobbleRunsThroughItsFourteenTicks) {
  SaverWindow saver;
  const int offsets[] = {-2, -4, -6, -8, -6, -4, -2, 0, 2, 4, 6, 4, 2, 0};
  const int steps[] = {-2, -2, -2, 2, 2, 2, 2, 2, 2, 2, -2, -2, -2, -2};
  for (int round = 0; round < 2; ++round) {
    for (int tick = 0; tick < 14; ++tick) {
      saver.tick();
      EXPECT_EQ(saver.scene().bobOffset, offsets[tick]) << "tick " << tick + 1;
      EXPECT_EQ(saver.scene().bobStep, steps[tick]) << "tick " << tick + 1;
    }
  }
}

TEST(SaverWindowTest, FramesWithinOneSecondTakeTheSameSteps) {
  SaverWindow saver;
  saver.host.clock = 4242;
  auto positions = [&] {
    std::vector<std::pair<int, int>> all;
    for (int tile = 0; tile < kActiveTiles; ++tile)
      all.push_back({saver.scene().tiles.x[tile], saver.scene().tiles.y[tile]});
    return all;
  };
  // Keep every tile free so that no picture changes the draws.
  saver.scene().settings.pattern = 1;
  const auto start = positions();
  saver.paint();
  const auto middle = positions();
  saver.scene().currentEmoji = -1;
  for (int tile = 0; tile < kActiveTiles; ++tile) saver.scene().tiles.state[tile] = Free;
  saver.paint();
  const auto end = positions();
  int same = 0;
  for (int tile = 0; tile < kActiveTiles; ++tile) {
    // A tile that stays on one edge moves by the same step both times.
    const bool sameEdgeX = start[tile].second == middle[tile].second && middle[tile].second == end[tile].second;
    const bool sameEdgeY = start[tile].first == middle[tile].first && middle[tile].first == end[tile].first;
    if (sameEdgeX && (middle[tile].first - start[tile].first) == (end[tile].first - middle[tile].first))
      ++same;
    else if (sameEdgeY && (middle[tile].second - start[tile].second) == (end[tile].second - middle[tile].second))
      ++same;
  }
  EXPECT_GT(same, 200);
  // The run takes exactly one draw per free tile, then the show its chance.
  EXPECT_EQ(saver.scene().random.seed, generatorAfter(4242, 226).seed);
}

// One tile alone in the run, everything else claimed, so that its step is
// the first draw after the frame's seed.
struct LoneTile {
  int x, y;
  int expectedX, expectedY;
};

TEST(BorderRunTest, CornersTurnTheTileOntoTheNextEdge) {
  constexpr int W = 1024 - 24;
  constexpr int H = 768 - 24;
  const std::uint32_t seed = 77;
  CrtRandom random;
  crtSrand(random, seed);
  const int step = crtRand(random) % 24 + 5;  // tile 0 carries a 24-wide glyph
  const LoneTile cases[] = {
      {0, 0, 1, 0},                 // the top-left corner is on the left edge
      {W, 0, W, 1},                 // the top-right corner is on the top edge
      {W, H, W - 1, H},             // the bottom-right corner is on the right edge
      {step, H, 0, H},              // landing exactly on the limit stays in the corner
      {0, H, 0, H - step},          // from the bottom-left corner it runs up
      {0, step - 1, 1, 0},          // an overshoot is dropped, not carried round
      {W - step, 0, W, 0},          // exactly onto the top-right corner
      {W - step + 1, 0, W, 1},      // one past it turns down
      {300, 400, 300 - step, 400},  // off every edge it runs left
      {step - 1, H, 0, H - 1},      // bottom overshoot turns up
      {W, H - step + 1, W - 1, H},  // right overshoot turns left
  };
  for (const LoneTile& lone : cases) {
    SaverWindow saver;
    SaverScene& scene = saver.scene();
    for (int tile = 1; tile < kActiveTiles; ++tile) scene.tiles.state[tile] = Claimed;
    scene.tiles.x[0] = lone.x;
    scene.tiles.y[0] = lone.y;
    crtSrand(scene.random, seed);
    TestFrame frame(1024, 768);
    runBorder(scene, frame.frame);
    EXPECT_EQ(std::make_pair(scene.tiles.x[0], scene.tiles.y[0]), std::make_pair(lone.expectedX, lone.expectedY))
        << "from " << lone.x << "," << lone.y << " with step " << step;
  }
}

TEST(BorderRunTest, HalfWidthTilesStepByTheirBitmapWidth) {
  SaverWindow saver;
  SaverScene& scene = saver.scene();
  for (int tile = 0; tile < kActiveTiles; ++tile) scene.tiles.state[tile] = tile == 2 ? Free : Claimed;
  scene.tiles.x[2] = 500;
  scene.tiles.y[2] = 0;
  crtSrand(scene.random, 9);
  CrtRandom random;
  crtSrand(random, 9);
  const int step = crtRand(random) % 12 + 5;  // tile 2 carries a 12-wide glyph
  TestFrame frame(1024, 768);
  runBorder(scene, frame.frame);
  EXPECT_EQ(scene.tiles.x[2], 500 + step);
}

// Draws tile `tile` alone in the border run at (x, 0) on a black frame and
// gives the white pixels of its 24 x 24 neighbourhood as rows.
std::vector<std::string> borderTilePicture(int tile) {
  SaverWindow saver;
  SaverScene& scene = saver.scene();
  for (int other = 0; other < kActiveTiles; ++other) scene.tiles.state[other] = other == tile ? Free : Claimed;
  scene.tiles.x[tile] = 100;
  scene.tiles.y[tile] = 0;
  TestFrame frame(1024, 768);
  runBorder(scene, frame.frame);
  std::vector<std::string> rows;
  for (int y = 0; y < 24; ++y) {
    std::string row;
    for (int x = 100; x < 124; ++x) row += frame.pixel(x, y) == kWhite ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> glyphPicture(GlyphId glyph) {
  Bitmap* bitmap = loadBitmap(programResources(), glyphResourceName(glyph));
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap->height; ++y) {
    std::string row;
    for (int x = 0; x < bitmap->width; ++x) row += bitmap->pixels[y * bitmap->width + x] == kWhite ? '#' : '.';
    rows.push_back(row);
  }
  deleteBitmap(bitmap);
  return rows;
}

TEST(BorderRunTest, TheRingIsSqueezedAndTheSlashStretched) {
  const auto ring = glyphPicture(9);
  const auto slash = glyphPicture(42);
  for (int tile : {110, 111, 112}) {
    const auto drawn = borderTilePicture(tile);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        // Two source columns merge into one: white only where both are.
        const bool white = x < 12 && ring[y][2 * x] == '#' && ring[y][2 * x + 1] == '#';
        EXPECT_EQ(drawn[y][x], white ? '#' : '.') << "tile " << tile << " at " << x << "," << y;
      }
    }
  }
  for (int tile : {188, 189}) {
    const auto drawn = borderTilePicture(tile);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x)
        EXPECT_EQ(drawn[y][x], slash[y][x / 2]) << "tile " << tile << " at " << x << "," << y;
    }
  }
}

TEST(BorderRunTest, AMissingGlyphIsNotDrawnButStillRuns) {
  // A module without "IDB_BITMAP001": glyph 1 (tile 166) has an empty slot.
  std::vector<ResourceEntry> entries(programResources()->entries,
                                     programResources()->entries + programResources()->count);
  std::erase_if(entries, [](const ResourceEntry& entry) { return std::string(entry.name) == "IDB_BITMAP001"; });
  const ResourceModule partial{entries.data(), entries.size()};
  SaverWindow saver(1024, 768, "", &partial);
  SaverScene& scene = saver.scene();
  EXPECT_EQ(scene.glyphs.bitmaps[1], nullptr);
  for (int tile = 0; tile < kActiveTiles; ++tile) scene.tiles.state[tile] = tile == 166 ? Free : Claimed;
  scene.tiles.x[166] = 400;
  scene.tiles.y[166] = 0;
  TestFrame frame(1024, 768);
  runBorder(scene, frame.frame);
  EXPECT_GE(scene.tiles.x[166], 405);
  EXPECT_LE(scene.tiles.x[166], 428);
  for (int x = 400; x < 424; ++x) EXPECT_EQ(frame.pixel(x, 5), kBlack);
  const RasterCounters before = rasterCounters();
  ScreenSaverProc(&saver.window, WM_DESTROY, 0, 0);
  EXPECT_EQ(rasterCounters().bitmapsDeleted - before.bitmapsDeleted, 79);
}

// On screens with no room along an edge the show still goes on: every frame
// is painted, the free tiles move in every frame, and picture after picture
// is assembled and scattered again.
TEST(BorderRunTest, ScreensNoLargerThanATileStillRun) {
  for (const auto& [width, height] : {std::pair{24, 24}, std::pair{10, 500}, std::pair{500, 3}, std::pair{1, 1}}) {
    SaverWindow saver(width, height);
    ShowPhase phase = saver.scene().phase;
    int assembled = 0;
    int scattered = 0;
    int framesWithoutAMove = 0;
    for (int frame = 0; frame < 300; ++frame) {
      saver.host.clock = frame / 11;
      const TilePool before = saver.scene().tiles;
      saver.frame();
      const TilePool& after = saver.scene().tiles;
      bool moved = false;
      for (int tile = 0; tile < kActiveTiles; ++tile) {
        if (before.state[tile] == Free && after.state[tile] == Free) {
          moved = moved || before.x[tile] != after.x[tile] || before.y[tile] != after.y[tile];
        }
      }
      framesWithoutAMove += moved ? 0 : 1;
      const ShowPhase now = saver.scene().phase;
      if (now != phase && now == ShowPhase::Assembled) ++assembled;
      if (phase == ShowPhase::Scattering && now == ShowPhase::Gathering) ++scattered;
      phase = now;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height);
    EXPECT_EQ(saver.host.paintsEnded, 300) << screen;
    EXPECT_TRUE(saver.host.quitCodes.empty()) << screen;
    EXPECT_EQ(framesWithoutAMove, 0) << screen;
    EXPECT_GE(assembled, 3) << screen;
    EXPECT_GE(scattered, assembled - 1) << screen;
  }
}

// The background colour, one paint at a time, read off the frame.
struct FadeCase {
  Colour from, to;
  int framesToArrive;
};

TEST(BackgroundTest, FadeTimings) {
  const FadeCase cases[] = {
      {{0, 0, 0}, {255, 0, 0}, 32},  {{0, 0, 0}, {0, 128, 0}, 16}, {{128, 0, 0}, {0, 0, 0}, 16},
      {{0, 0, 0}, {0, 0, 127}, 16},  {{0, 0, 0}, {10, 0, 0}, 1},   {{0, 0, 0}, {0, 11, 0}, 2},
      {{300, 0, 0}, {255, 0, 0}, 6},
  };
  for (const FadeCase& fade : cases) {
    SaverWindow saver;
    SaverScene& scene = saver.scene();
    scene.currentColour = fade.from;
    scene.targetColour = fade.to;
    TestFrame frame(4, 4);
    int frames = 0;
    while (!(scene.currentColour == fade.to) && frames < 100) {
      const Colour before = scene.currentColour;
      paintBackground(scene, frame.frame);
      // The frame shows the colour from before its own step.
      EXPECT_EQ(frame.pixel(3, 3), pixelFromRgb(before.red, before.green, before.blue));
      frame.frame.background.reset();
      ++frames;
    }
    EXPECT_EQ(frames, fade.framesToArrive) << fade.to.red << "," << fade.to.green << "," << fade.to.blue;
  }
}

TEST(BackgroundTest, RandomTargetsAreThreeLevelsAndNeverWhite) {
  SaverWindow saver;
  SaverScene& scene = saver.scene();
  bool sawForcedBlue = false;
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    crtSrand(scene.random, seed);
    chooseRandomBackground(scene);
    const Colour& target = scene.targetColour;
    for (int level : {target.red, target.green, target.blue}) EXPECT_TRUE(level == 0 || level == 128 || level == 255);
    CrtRandom expected;
    crtSrand(expected, seed);
    const int red = crtRand(expected) % 3;
    const int green = crtRand(expected) % 3;
    if (red == 2 && green == 2) {
      // Red and green full: blue is off and no third draw is taken.
      EXPECT_EQ(target.blue, 0);
      EXPECT_EQ(scene.random.seed, expected.seed);
      sawForcedBlue = true;
    } else {
      crtRand(expected);
      EXPECT_EQ(scene.random.seed, expected.seed);
    }
  }
  EXPECT_TRUE(sawForcedBlue);
}

}  // namespace
