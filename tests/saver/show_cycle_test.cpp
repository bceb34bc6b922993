// The show cycle: choosing, gathering, the caption's descent and rest, the
// burst and the return, frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "captions/captions.h"
#include "platform/text.h"
#include "saver/emoji_layouts.h"
#include "saver/saver.h"
#include "support/scene_host.h"

using enum TileState;
using enum ShowPhase;

namespace {

// Records every text drawn while it lives.
struct DrawnText {
  int x, y, length;
  std::string bytes;
};
std::vector<DrawnText>* recordedTexts = nullptr;

class TextRecorder {
 public:
  TextRecorder() {
    recordedTexts = &texts;
    setTextRenderer([](Surface*, int x, int y, const char* text, int length) {
      recordedTexts->push_back({x, y, length, std::string(text, static_cast<std::size_t>(length))});
    });
  }
  ~TextRecorder() {
    setTextRenderer(nullptr);
    recordedTexts = nullptr;
  }
  TextRecorder(const TextRecorder&) = delete;
  TextRecorder& operator=(const TextRecorder&) = delete;
  std::vector<DrawnText> texts;
};

int targetX(const SaverScene& scene, int column) { return 12 * column + scene.screenWidth / 2 - 120; }
int targetY(const SaverScene& scene, int row) { return 24 * row + scene.screenHeight / 2 - 96; }

// Shows `emoji` with every tile already on its cell, as in the frame before
// the gather pass finds the picture complete.
void standOnTargets(SaverScene& scene, int emoji) {
  scene.currentEmoji = emoji;
  scene.phase = Gathering;
  for (int row = 0; row < kLayoutRows; ++row) {
    for (int column = 0; column < kLayoutColumns; ++column) {
      const int tile = layoutCell(emoji, row, column);
      if (tile < 0) continue;
      scene.tiles.state[tile] = Claimed;
      scene.tiles.x[tile] = targetX(scene, column);
      scene.tiles.y[tile] = targetY(scene, row);
    }
  }
}

// A clock second whose 226th draw (the show's chance with every tile free)
// is `odd` or even.
std::uint32_t secondWithChance(bool odd, std::uint32_t from = 1) {
  for (std::uint32_t second = from;; ++second) {
    CrtRandom random;
    crtSrand(random, second);
    for (int draw = 0; draw < 225; ++draw) crtRand(random);
    if ((crtRand(random) % 2 == 1) == odd) return second;
  }
}

TEST(ChooseEmojiTest, TheChanceIsTheDrawAfterTheBorderRun) {
  for (std::uint32_t second = 1; second < 60; ++second) {
    SaverWindow saver;
    saver.host.clock = second;
    saver.paint();
    CrtRandom expected;
    crtSrand(expected, second);
    for (int draw = 0; draw < 225; ++draw) crtRand(expected);
    const bool chosen = crtRand(expected) % 2 == 1;
    EXPECT_EQ(saver.scene().currentEmoji >= 0, chosen) << "second " << second;
    if (chosen) {
      EXPECT_EQ(saver.scene().currentEmoji, crtRand(expected) % kEmojiCount) << "second " << second;
    }
    // A failed chance fails again within the same second.
    if (!chosen) {
      saver.paint();
      EXPECT_EQ(saver.scene().currentEmoji, -1);
    }
  }
}

TEST(ChooseEmojiTest, TheChoosingFrameDrawsNothingAndClaimsTheTiles) {
  SaverWindow saver;
  SaverScene& scene = saver.scene();
  crtSrand(scene.random, secondWithChance(true));
  TestFrame frame(1024, 768);
  runBorder(scene, frame.frame);
  const std::vector<Pixel> before(frame.image->pixels, frame.image->pixels + 1024 * 768);
  const SaverScene positions = scene;
  stepShowCycle(scene, frame.frame);
  ASSERT_GE(scene.currentEmoji, 0);
  EXPECT_EQ(std::vector<Pixel>(frame.image->pixels, frame.image->pixels + 1024 * 768), before);
  std::set<int> pictureTiles;
  for (int cell = 0; cell < kLayoutRows * kLayoutColumns; ++cell) {
    const int tile = layoutCell(scene.currentEmoji, cell / kLayoutColumns, cell % kLayoutColumns);
    if (tile >= 0) pictureTiles.insert(tile);
  }
  for (int tile = 0; tile < kActiveTiles; ++tile) {
    EXPECT_EQ(scene.tiles.state[tile], pictureTiles.count(tile) ? Claimed : Free) << tile;
    EXPECT_EQ(scene.tiles.x[tile], positions.tiles.x[tile]);
  }
}

TEST(ChooseEmojiTest, InTurnOrderWrapsAfterTheLastPicture) {
  for (int pattern : {0, 2, -1}) {
    SaverWindow saver;
    SaverScene& scene = saver.scene();
    scene.settings.pattern = pattern;
    std::vector<int> shown;
    std::uint32_t second = 0;
    for (int picture = 0; picture < 35; ++picture) {
      second = secondWithChance(true, second + 1);
      // The chance is the first draw when it comes straight from the seed.
      CrtRandom probe;
      crtSrand(probe, second);
      for (int draw = 0; draw < 225; ++draw) crtRand(probe);
      scene.random = probe;
      chooseEmoji(scene);
      shown.push_back(scene.currentEmoji);
      endShow(scene);
      for (int tile = 0; tile < kActiveTiles; ++tile) scene.tiles.state[tile] = Free;
    }
    std::vector<int> expected;
    for (int picture = 0; picture < 35; ++picture) expected.push_back(picture % kEmojiCount);
    EXPECT_EQ(shown, expected) << "pattern " << pattern;
  }
}

TEST(ChooseEmojiTest, ColourDrawsOnlyInRandomMode) {
  for (bool randomColour : {false, true}) {
    SaverWindow saver;
    SaverScene& scene = saver.scene();
    scene.randomColour = randomColour;
    scene.currentColour = {64, 64, 64};
    scene.targetColour = {200, 0, 0};  // a fade in progress
    crtSrand(scene.random, 3);
    CrtRandom expected;
    crtSrand(expected, 3);
    while (true) {
      const CrtRandom start = scene.random;
      chooseEmoji(scene);
      if (scene.currentEmoji >= 0) {
        expected = start;
        break;
      }
    }
    crtRand(expected);                                    // the chance
    const int picture = crtRand(expected) % kEmojiCount;  // the picture, in random order
    EXPECT_EQ(scene.currentEmoji, picture);
    if (!randomColour) {
      EXPECT_EQ(scene.random.seed, expected.seed);
      EXPECT_EQ(scene.targetColour, (Colour{200, 0, 0}));
      continue;
    }
    // A new target replaces the old one mid-fade; the fade goes on from the
    // colour reached.
    const int red = crtRand(expected) % 3 * 128;
    const int green = crtRand(expected) % 3 * 128;
    EXPECT_EQ(scene.targetColour.red, red == 256 ? 255 : red);
    EXPECT_EQ(scene.targetColour.green, green == 256 ? 255 : green);
    EXPECT_EQ(scene.currentColour, (Colour{64, 64, 64}));
  }
}

TEST(GatherPassTest, TenPixelsLandElevenTakeAnotherFrame) {
  SaverWindow saver;
  SaverScene& scene = saver.scene();
  standOnTargets(scene, 28);  // the glasses: tiles 155, 168, 156, 181, 223 in row 3
  const int x = targetX(scene, 5);
  const int y = targetY(scene, 3);
  scene.tiles.x[155] = x - 10;
  scene.tiles.y[155] = y + 10;
  scene.tiles.x[156] = targetX(scene, 8) + 11;
  scene.tiles.y[156] = targetY(scene, 3) - 25;
  TestFrame frame(1024, 768);
  gatherPass(scene, frame.frame);
  EXPECT_EQ(scene.tiles.state[155], Placed);
  EXPECT_EQ(scene.tiles.state[156], Claimed);
  EXPECT_EQ(scene.tiles.x[156], targetX(scene, 8) + 1);
  EXPECT_EQ(scene.tiles.y[156], targetY(scene, 3) - 15);
  EXPECT_EQ(scene.phase, Gathering);
  EXPECT_EQ(scene.captionX, x);  // the first filled cell in row order
  gatherPass(scene, frame.frame);
  EXPECT_EQ(scene.tiles.y[156], targetY(scene, 3) - 5);
  EXPECT_EQ(scene.phase, Gathering);
  gatherPass(scene, frame.frame);
  EXPECT_EQ(scene.phase, Assembled);
  EXPECT_EQ(scene.tiles.state[156], Placed);
}

// Runs the show steps of one picture on a screen `height` high and gives,
// for every frame until the picture ends, the heights the name was drawn at
// (-1 for none), whether the comment was drawn, and the phase after it (none
// once the picture has ended).
struct ShowFrame {
  int nameY;
  bool comment;
  std::optional<ShowPhase> phase;
};

std::vector<ShowFrame> runShow(int height, int emoji, int showComments, std::vector<DrawnText>* comments = nullptr) {
  TextRecorder recorder;
  SaverWindow saver(1024, height);
  SaverScene& scene = saver.scene();
  scene.settings.showComments = showComments;
  standOnTargets(scene, emoji);
  TestFrame frame(1024, height);
  std::vector<ShowFrame> frames;
  for (int count = 0; count < 500 && scene.currentEmoji >= 0; ++count) {
    recorder.texts.clear();
    stepShowCycle(scene, frame.frame);
    ShowFrame shown{-1, false, scene.currentEmoji >= 0 ? std::optional(scene.phase) : std::nullopt};
    for (const DrawnText& text : recorder.texts) {
      if (text.x == scene.captionX || scene.currentEmoji < 0) {
        shown.nameY = text.y;
      }
    }
    if (recorder.texts.size() == 2) {
      shown.comment = true;
      if (comments != nullptr) comments->push_back(recorder.texts[1]);
    }
    frames.push_back(shown);
  }
  return frames;
}

TEST(CaptionCourseTest, OnA768PixelScreen) {
  std::vector<DrawnText> comments;
  const auto frames = runShow(768, 0, 1, &comments);
  ASSERT_GT(frames.size(), 47u);
  // 26 frames coming down, 10 at rest, then the burst.
  for (int frame = 0; frame < 26; ++frame) {
    EXPECT_EQ(frames[frame].nameY, 10 * frame);
    EXPECT_EQ(frames[frame].phase, Assembled);
    EXPECT_FALSE(frames[frame].comment) << frame;
  }
  for (int frame = 26; frame < 36; ++frame) {
    EXPECT_EQ(frames[frame].nameY, 260);
    EXPECT_TRUE(frames[frame].comment);
  }
  EXPECT_EQ(frames[35].phase, Scattering);
  EXPECT_EQ(frames[34].phase, Assembled);
  EXPECT_EQ(frames[36].nameY, 270);
  EXPECT_EQ(frames[37].nameY, 280);
  EXPECT_TRUE(frames[36].comment);
  // The frame that ends the picture draws no caption.
  EXPECT_EQ(frames.back().phase, std::nullopt);
  EXPECT_EQ(frames.back().nameY, -1);
  EXPECT_FALSE(frames.back().comment);
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments[0].x, 416);
  EXPECT_EQ(comments[0].y, 504);
}

TEST(CaptionCourseTest, OnA760PixelScreenTheCommentComesOneFrameEarly) {
  const auto frames = runShow(760, 5, 1);
  EXPECT_EQ(frames[25].nameY, 250);
  EXPECT_TRUE(frames[25].comment);
  EXPECT_FALSE(frames[24].comment);
  for (int frame = 26; frame < 36; ++frame) EXPECT_EQ(frames[frame].nameY, 260);
  EXPECT_EQ(frames[35].phase, Scattering);
}

TEST(CaptionCourseTest, BelowTenTheNameRestsAtTheTop) {
  const auto frames = runShow(250, 12, 0);
  for (int frame = 0; frame < 10; ++frame) {
    EXPECT_EQ(frames[frame].nameY, 0) << frame;
    EXPECT_FALSE(frames[frame].comment);
  }
  EXPECT_EQ(frames[9].phase, Scattering);
  EXPECT_EQ(frames[8].phase, Assembled);
}

TEST(CaptionCourseTest, CommentsOffOrOtherValuesKeepTheTiming) {
  const auto on = runShow(768, 3, 1);
  for (int comments : {0, 2}) {
    const auto off = runShow(768, 3, comments);
    ASSERT_EQ(off.size(), on.size());
    for (std::size_t frame = 0; frame < on.size(); ++frame) {
      EXPECT_EQ(off[frame].nameY, on[frame].nameY);
      EXPECT_EQ(off[frame].phase, on[frame].phase);
      EXPECT_FALSE(off[frame].comment);
    }
  }
}

TEST(DrawCaptionTest, NameAtTheCaptionCornerWithItsByteLength) {
  TextRecorder recorder;
  SaverWindow saver;
  SaverScene& scene = saver.scene();
  scene.captionX = 464;
  scene.captionY = 30;
  TestFrame frame(1024, 768);
  drawCaption(scene, frame.frame, 0);
  ASSERT_EQ(recorder.texts.size(), 1u);
  EXPECT_EQ(recorder.texts[0].x, 464);
  EXPECT_EQ(recorder.texts[0].y, 30);
  EXPECT_EQ(recorder.texts[0].length, 10);  // "ピカチュウ" in code page 932
  EXPECT_EQ(scene.captionY, 40);
  // A picture without an entry draws nothing, and the name still moves.
  drawCaption(scene, frame.frame, kEmojiCount);
  EXPECT_EQ(recorder.texts.size(), 1u);
  EXPECT_EQ(scene.captionY, 50);
}

TEST(ScatterTest, BurstVelocitiesComeFromTheTable) {
  SaverWindow saver;
  SaverScene& scene = saver.scene();
  standOnTargets(scene, 6);
  scene.phase = Assembled;
  scene.captionY = 1000;
  scene.holdFrames = 9;
  crtSrand(scene.random, 12345);
  TestFrame frame(1024, 768);
  assembledStep(scene, frame.frame);
  ASSERT_EQ(scene.phase, Scattering);
  CrtRandom expected;
  crtSrand(expected, 12345);
  const int table[] = {-10, -9, -8, -7, -6, 5, 6, 7, 8, 9};
  for (int tile = 0; tile < kPoolSize; ++tile) {
    EXPECT_EQ(scene.tiles.vx[tile], table[crtRand(expected) % 10]) << tile;
    EXPECT_EQ(scene.tiles.vy[tile], table[crtRand(expected) % 10]) << tile;
  }
  EXPECT_EQ(scene.holdFrames, 0);
}

TEST(ScatterTest, TilesClampOntoTheEdgeAndReturnedTilesShowTwice) {
  SaverWindow saver;
  SaverScene& scene = saver.scene();
  standOnTargets(scene, 28);
  scene.phase = Scattering;
  for (int tile : {155, 168, 156, 181, 223}) {
    scene.tiles.vx[tile] = 5;
    scene.tiles.vy[tile] = 5;
  }
  // Tile 155 overshoots the left edge and the top at once.
  scene.tiles.x[155] = 3;
  scene.tiles.y[155] = 4;
  scene.tiles.vx[155] = -10;
  scene.tiles.vy[155] = -10;
  TestFrame first(1024, 768);
  scatterPass(scene, first.frame);
  EXPECT_EQ(scene.tiles.x[155], 0);
  EXPECT_EQ(scene.tiles.y[155], 0);
  EXPECT_EQ(scene.tiles.state[155], Free);
  EXPECT_EQ(scene.tiles.vx[155], 0);
  EXPECT_FALSE(scene.allDone);

  // Next frame: the border run draws it at (0, 0) and moves it to (1, 0);
  // the scatter pass draws it again there, moved by the wobble.
  for (int tile = 0; tile < kActiveTiles; ++tile) {
    if (tile != 155) scene.tiles.state[tile] = scene.tiles.state[tile] == Free ? Claimed : scene.tiles.state[tile];
  }
  scene.bobOffset = 6;
  TestFrame second(1024, 768);
  runBorder(scene, second.frame);
  EXPECT_EQ(std::make_pair(scene.tiles.x[155], scene.tiles.y[155]), std::make_pair(1, 0));
  stepShowCycle(scene, second.frame);
  Bitmap* lens = loadBitmap(programResources(), glyphResourceName(scene.tiles.glyph[155]));
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      if (lens->pixels[y * 24 + x] != kWhite) continue;
      EXPECT_EQ(second.pixel(x, y), kWhite);
      EXPECT_EQ(second.pixel(x + 1, y + 6), kWhite);
    }
  }
  deleteBitmap(lens);
}

TEST(EndShowTest, TheWobbleKeepsItsDirection) {
  for (int step : {2, -2}) {
    SaverWindow saver;
    SaverScene& scene = saver.scene();
    scene.currentEmoji = 4;
    scene.bobOffset = 4;
    scene.bobStep = step;
    scene.captionX = 400;
    scene.captionY = 300;
    scene.holdFrames = 3;
    scene.nextInOrder = 7;
    endShow(scene);
    EXPECT_EQ(scene.currentEmoji, -1);
    EXPECT_EQ(scene.phase, Gathering);
    EXPECT_EQ(scene.captionX, 0);
    EXPECT_EQ(scene.captionY, 0);
    EXPECT_EQ(scene.holdFrames, 0);
    EXPECT_EQ(scene.nextInOrder, 7);
    std::vector<int> offsets;
    for (int tick = 0; tick < 5; ++tick) {
      saver.tick();
      offsets.push_back(scene.bobOffset);
    }
    EXPECT_EQ(offsets, step == 2 ? (std::vector<int>{2, 4, 6, 4, 2}) : (std::vector<int>{-2, -4, -6, -8, -6}));
  }
}

// The assembled picture as white pixels of its 240 x 168 grid.
std::vector<std::string> assembledGrid(int emoji, int bobOffset = 0) {
  SaverWindow saver;
  SaverScene& scene = saver.scene();
  standOnTargets(scene, emoji);
  scene.bobOffset = bobOffset;
  TestFrame frame(1024, 768);
  gatherPass(scene, frame.frame);
  EXPECT_EQ(scene.phase, Assembled);
  std::vector<std::string> rows;
  for (int y = 0; y < 168; ++y) {
    std::string row;
    for (int x = 0; x < 240; ++x) row += frame.pixel(392 + x, 288 + y) == kWhite ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(PictureTest, TheTShirtIsTwentyTwoSquaresInAT) {
  const int cells[][2] = {{1, 4},  {1, 6},  {1, 12}, {1, 14}, {2, 4},  {2, 6},  {2, 8}, {2, 10},
                          {2, 12}, {2, 14}, {3, 6},  {3, 8},  {3, 10}, {3, 12}, {4, 6}, {4, 8},
                          {4, 10}, {4, 12}, {5, 6},  {5, 8},  {5, 10}, {5, 12}};
  std::vector<std::string> expected(168, std::string(240, '.'));
  for (const auto& [row, column] : cells) {
    const int left = 12 * column;
    const int top = 24 * row;
    for (int y = 3; y <= 21; ++y) {
      for (int x = 3; x <= 20; ++x) {
        const bool stroke = y <= 4 || (y >= 20 && y <= 21) || x <= 4 || x >= 19;
        if (stroke) expected[top + y][left + x] = '#';
      }
    }
  }
  EXPECT_EQ(assembledGrid(6), expected);
}

TEST(PictureTest, TheGlassesAreTwoLensesJoinedByTheDash) {
  const auto grid = assembledGrid(28);
  // Everything lies in row 3 of the grid.
  for (int y = 0; y < 168; ++y) {
    if (y >= 72 && y < 96) continue;
    EXPECT_EQ(grid[y], std::string(240, '.')) << y;
  }
  // The bridge is the dash glyph, exactly filling column 7 between the
  // lenses that end at pixel 84 and start at pixel 96.
  for (int x = 84; x < 96; ++x) {
    for (int y = 72; y < 96; ++y) {
      const bool dash = x >= 85 && x <= 94 && (y == 84 || y == 85);
      EXPECT_EQ(grid[y][x], dash ? '#' : '.') << x << "," << y;
    }
  }
  // The lenses are one glyph twice, 36 pixels apart, and reach the bridge.
  for (int y = 72; y < 96; ++y) EXPECT_EQ(grid[y].substr(60, 24), grid[y].substr(96, 24)) << y;
  EXPECT_TRUE(grid[84][83] == '#' || grid[85][83] == '#');
  EXPECT_TRUE(grid[84][96] == '#' || grid[85][96] == '#');
  // The wobble moves the drawing, never the cells.
  const auto bobbed = assembledGrid(28, -8);
  for (int y = 64; y < 88; ++y) EXPECT_EQ(bobbed[y], grid[y + 8]) << y;
}

// The still picture of the gallery is the assembled picture of the show,
// pixel for pixel, for every picture and wherever it is put.
TEST(PictureTest, AStillPictureIsTheAssembledOne) {
  auto still = std::make_unique<SaverScene>();
  createPictureScene(*still, programResources());
  for (int emoji = 0; emoji < kEmojiCount; ++emoji) {
    SCOPED_TRACE(emoji);
    const auto assembled = assembledGrid(emoji);
    for (const auto& [left, top] : {std::pair{0, 0}, std::pair{5, 3}}) {
      TestFrame frame(kPictureWidth + left, kPictureHeight + top);
      drawAssembledPicture(*still, frame.frame, emoji, left, top);
      for (int y = 0; y < kPictureHeight; ++y) {
        std::string row;
        for (int x = 0; x < kPictureWidth; ++x) row += frame.pixel(left + x, top + y) == kWhite ? '#' : '.';
        ASSERT_EQ(row, assembled[y]) << "row " << y << " at " << left << "," << top;
      }
    }
  }
  releaseGlyphSet(*still);
}

}  // namespace
