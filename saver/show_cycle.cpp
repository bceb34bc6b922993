// The show cycle: a picture is chosen, its tiles leave the border and fly to
// their cells, the finished picture bobs while its caption comes down and
// rests, then it bursts and every tile flies back to the border.
#include "captions/captions.h"
#include "saver/emoji_layouts.h"
#include "saver/saver.h"

namespace {

constexpr int kFlightStep = 10;
constexpr int kRestFrames = 10;

// A burst velocity component from one draw: leftward and upward speeds are
// 6 to 10, rightward and downward ones 5 to 9, never 0.
std::int32_t burstComponent(SaverScene& scene) {
  const int digit = drawRandom(scene) % 10;
  return digit <= 4 ? digit - 10 : digit;
}

void stepToward(std::int32_t& position, int target) {
  if (position < target - kFlightStep) {
    position += kFlightStep;
  } else if (position > target + kFlightStep) {
    position -= kFlightStep;
  } else {
    position = target;
  }
}

// A cell's place within the picture's grid: columns are half a tile wide,
// rows a tile high.
int cellLeft(const SaverScene& scene, int column) { return (scene.tileWidth / 2) * column; }
int cellTop(const SaverScene& scene, int row) { return row * scene.tileHeight; }

// A cell's place on the screen: the grid stands five tiles left of the
// middle and four rows above it.
int cellTargetX(const SaverScene& scene, int column) {
  return cellLeft(scene, column) + scene.screenWidth / 2 - 5 * scene.tileWidth;
}
int cellTargetY(const SaverScene& scene, int row) {
  return cellTop(scene, row) + scene.screenHeight / 2 - 4 * scene.tileHeight;
}

// Calls `visit(tile, row, column)` for each filled cell of the current
// picture, row by row.
template <typename Visit>
void forEachCell(const SaverScene& scene, Visit visit) {
  for (int row = 0; row < kLayoutRows; ++row) {
    for (int column = 0; column < kLayoutColumns; ++column) {
      const std::int32_t tile = layoutCell(scene.currentEmoji, row, column);
      if (tile >= 0) visit(tile, row, column);
    }
  }
}

}  // namespace

// A picture tile is drawn unscaled, as wide as its box but never wider than
// its bitmap, moved by the wobble.
void drawPictureTile(SaverScene& scene, Frame& frame, int tile) {
  int glyphWidth = 0;
  int glyphHeight = 0;
  if (!selectGlyph(scene, tile, frame, &glyphWidth, &glyphHeight)) return;
  const int boxWidth = scene.tileWidth / scene.tiles.widthDivisor[tile];
  bitBlt(frame.frameSurface.get(), scene.tiles.x[tile], scene.tiles.y[tile] + scene.bobOffset, boxWidth,
         scene.tileHeight, frame.glyphSurface.get(), 0, 0, RasterOp::SourcePaint);
}

void drawAssembledPicture(SaverScene& scene, Frame& frame, int emoji, int left, int top) {
  scene.currentEmoji = emoji;
  forEachCell(scene, [&](int tile, int row, int column) {
    scene.tiles.x[tile] = left + cellLeft(scene, column);
    scene.tiles.y[tile] = top + cellTop(scene, row);
    drawPictureTile(scene, frame, tile);
  });
}

void chooseEmoji(SaverScene& scene) {
  if (drawRandom(scene) % 2 == 0) return;
  int emoji;
  if (scene.settings.pattern == 1) {
    emoji = drawRandom(scene) % kEmojiCount;
  } else {
    emoji = scene.nextInOrder;
    scene.nextInOrder = scene.nextInOrder + 1 > kEmojiCount - 1 ? 0 : scene.nextInOrder + 1;
  }
  if (scene.randomColour) chooseRandomBackground(scene);
  scene.currentEmoji = emoji;
  forEachCell(scene, [&](int tile, int, int) { scene.tiles.state[tile] = TileState::Claimed; });
}

void gatherPass(SaverScene& scene, Frame& frame) {
  scene.allDone = false;
  scene.phase = ShowPhase::Assembled;
  forEachCell(scene, [&](int tile, int row, int column) {
    const int targetX = cellTargetX(scene, column);
    const int targetY = cellTargetY(scene, row);
    // The caption's left edge is the target of the first filled cell in row
    // order, not of the leftmost one.
    if (scene.captionX == 0) scene.captionX = targetX;
    stepToward(scene.tiles.x[tile], targetX);
    stepToward(scene.tiles.y[tile], targetY);
    if (scene.tiles.x[tile] == targetX && scene.tiles.y[tile] == targetY) {
      scene.tiles.state[tile] = TileState::Placed;
    } else {
      scene.phase = ShowPhase::Gathering;
    }
    drawPictureTile(scene, frame, tile);
  });
}

void assembledStep(SaverScene& scene, Frame& frame) {
  drawCaption(scene, frame, scene.currentEmoji);
  if (scene.captionY <= captionRestHeight(scene)) return;
  ++scene.holdFrames;
  if (scene.holdFrames < kRestFrames) {
    scene.captionY -= kCaptionStep;
    return;
  }
  scene.holdFrames = 0;
  scene.phase = ShowPhase::Scattering;
  for (int tile = 0; tile < kPoolSize; ++tile) {
    scene.tiles.vx[tile] = burstComponent(scene);
    scene.tiles.vy[tile] = burstComponent(scene);
  }
}

void scatterPass(SaverScene& scene, Frame& frame) {
  scene.allDone = true;
  const int right = scene.screenWidth - scene.tileWidth;
  const int bottom = scene.screenHeight - scene.tileHeight;
  forEachCell(scene, [&](int tile, int, int) {
    std::int32_t& x = scene.tiles.x[tile];
    std::int32_t& y = scene.tiles.y[tile];
    x += scene.tiles.vx[tile];
    y += scene.tiles.vy[tile];
    if (x < 0)
      x = 0;
    else if (x > right)
      x = right;
    if (y < 0)
      y = 0;
    else if (y > bottom)
      y = bottom;
    if (x == 0 || y == 0 || x == right || y == bottom) {
      scene.tiles.state[tile] = TileState::Free;
      scene.tiles.vx[tile] = 0;
      scene.tiles.vy[tile] = 0;
    } else {
      scene.allDone = false;
    }
    drawPictureTile(scene, frame, tile);
  });
}

void endShow(SaverScene& scene) {
  scene.phase = ShowPhase::Gathering;
  scene.currentEmoji = -1;
  scene.captionY = 0;
  scene.bobOffset = 0;
  scene.holdFrames = 0;
  scene.captionX = 0;
}

void stepShowCycle(SaverScene& scene, Frame& frame) {
  if (scene.currentEmoji == -1) {
    chooseEmoji(scene);
    return;
  }
  if (scene.phase == ShowPhase::Scattering) {
    scatterPass(scene, frame);
  } else {
    gatherPass(scene, frame);
  }
  if (scene.allDone) {
    endShow(scene);
  } else if (scene.phase == ShowPhase::Assembled) {
    assembledStep(scene, frame);
  } else if (scene.phase == ShowPhase::Scattering) {
    drawCaption(scene, frame, scene.currentEmoji);
  }
}
