// The border run: every free tile is drawn where it stands and then moves
// clockwise along its edge by a step drawn afresh in every frame.
#include "saver/saver.h"

namespace {

void moveAlongEdge(SaverScene& scene, int tile, int step) {
  const int right = scene.screenWidth - scene.tileWidth;
  const int bottom = scene.screenHeight - scene.tileHeight;
  std::int32_t& x = scene.tiles.x[tile];
  std::int32_t& y = scene.tiles.y[tile];
  // The edge follows from the position alone, tested in this order; at a
  // corner the tile is set one pixel onto the next edge and the rest of the
  // step is dropped.
  if (x == 0) {
    y -= step;
    if (y < 0) {
      y = 0;
      x = 1;
    }
  } else if (y == 0) {
    x += step;
    if (x > right) {
      x = right;
      y = 1;
    }
  } else if (x == right) {
    y += step;
    if (y > bottom) {
      y = bottom;
      x = right - 1;
    }
  } else {
    x -= step;
    if (x < 0) {
      x = 0;
      y = bottom - 1;
    }
  }
}

}  // namespace

void runBorder(SaverScene& scene, Frame& frame) {
  for (int tile = 0; tile < kActiveTiles; ++tile) {
    if (scene.tiles.state[tile] != TileState::Free) continue;
    const int boxWidth = scene.tileWidth / scene.tiles.widthDivisor[tile];
    int glyphWidth = 0;
    int glyphHeight = 0;
    if (selectGlyph(scene, tile, frame, &glyphWidth, &glyphHeight)) {
      stretchBlt(frame.frameSurface.get(), scene.tiles.x[tile], scene.tiles.y[tile], boxWidth, scene.tileHeight,
                 frame.glyphSurface.get(), 0, 0, glyphWidth, glyphHeight, RasterOp::SourcePaint);
    }
    // A tile whose glyph could not be loaded is not drawn; it still runs,
    // with steps measured by its box, so that the draws stay in order.
    const int stepBase = glyphWidth > 0 ? glyphWidth : boxWidth;
    const int step = drawRandom(scene) % stepBase + 5;
    moveAlongEdge(scene, tile, step);
  }
}
