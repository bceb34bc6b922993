// The gallery: every picture drawn alone exactly as the show draws it when
// assembled, and one sheet of all of them with their names and comments.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "captions/caption_table.h"
#include "hosts/headless/headless.h"
#include "platform/text.h"
#include "saver/emoji_layouts.h"
#include "saver/saver.h"

namespace {

constexpr int kGridWidth = 240;
constexpr int kGridHeight = 168;
constexpr int kSheetColumns = 4;
constexpr int kSheetCellWidth = 400;
constexpr int kSheetCellHeight = 240;
constexpr int kTextLine = 22;

// Draws picture `emoji` with its grid's top-left corner at (left, top).
void drawPicture(SaverScene& scene, Frame& frame, int emoji, int left, int top) {
  for (int row = 0; row < kLayoutRows; ++row) {
    for (int column = 0; column < kLayoutColumns; ++column) {
      const std::int32_t tile = layoutCell(emoji, row, column);
      if (tile < 0) continue;
      scene.tiles.x[tile] = left + column * scene.tileWidth / 2;
      scene.tiles.y[tile] = top + row * scene.tileHeight;
      drawPictureTile(scene, frame, tile);
    }
  }
}

void fillBlack(Surface& surface) {
  Brush black{pixelFromRgb(0, 0, 0)};
  fillRect(&surface, Rect{0, 0, surface.selected->width, surface.selected->height}, &black);
}

}  // namespace

int writeGallery(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) {
    std::fprintf(stderr, "tazuneko: cannot make the gallery folder %s\n", folder.c_str());
    return 1;
  }
  auto scene = std::make_unique<SaverScene>();
  resetTilesAndGlyphs(*scene);
  scene->moduleInstance = programResources();
  scene->tileWidth = kTileSize;
  scene->tileHeight = kTileSize;
  loadGlyphSet(*scene);
  assignGlyphs(*scene);

  Surface glyphSurface;
  Surface pictureSurface;
  Surface sheetSurface;
  Bitmap* picture = createBitmap(kGridWidth, kGridHeight);
  const int sheetRows = (kEmojiCount + kSheetColumns - 1) / kSheetColumns;
  Bitmap* sheet = createBitmap(kSheetColumns * kSheetCellWidth, sheetRows * kSheetCellHeight);
  selectBitmap(&pictureSurface, picture);
  selectBitmap(&sheetSurface, sheet);
  setTextColour(&sheetSurface, colourRef(255, 255, 255));
  fillBlack(sheetSurface);

  int result = 0;
  for (int emoji = 0; emoji < kEmojiCount && result == 0; ++emoji) {
    fillBlack(pictureSurface);
    Frame pictureFrame{nullptr, &pictureSurface, &glyphSurface, picture, nullptr};
    drawPicture(*scene, pictureFrame, emoji, 0, 0);
    char name[32];
    std::snprintf(name, sizeof name, "/emoji-%02d.png", emoji);
    if (!writePng(*picture, folder + name)) {
      std::fprintf(stderr, "tazuneko: cannot write %s%s\n", folder.c_str(), name);
      result = 1;
    }
    const int cellLeft = (emoji % kSheetColumns) * kSheetCellWidth;
    const int cellTop = (emoji / kSheetColumns) * kSheetCellHeight;
    bitBlt(&sheetSurface, cellLeft + (kSheetCellWidth - kGridWidth) / 2, cellTop + 4, kGridWidth, kGridHeight,
           &pictureSurface, 0, 0, RasterOp::SourceCopy);
    const CaptionEntry& caption = CaptionTable[emoji];
    const int textTop = cellTop + 4 + kGridHeight + 4;
    textOut(&sheetSurface, cellLeft + 8, textTop, caption.name, static_cast<int>(std::strlen(caption.name)));
    textOut(&sheetSurface, cellLeft + 8, textTop + kTextLine, caption.comment,
            static_cast<int>(std::strlen(caption.comment)));
  }
  if (result == 0 && !writePng(*sheet, folder + "/gallery.png")) {
    std::fprintf(stderr, "tazuneko: cannot write %s/gallery.png\n", folder.c_str());
    result = 1;
  }
  deleteBitmap(picture);
  deleteBitmap(sheet);
  releaseGlyphSet(*scene);
  return result;
}
