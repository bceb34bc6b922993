// The gallery: every picture drawn alone exactly as the show draws it when
// assembled, and one sheet of all of them with their names and comments.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "captions/caption_table.h"
#include "hosts/headless/headless.h"
#include "platform/text.h"
#include "saver/saver.h"

namespace {

constexpr int kSheetColumns = 4;
constexpr int kSheetCellWidth = 400;
constexpr int kSheetCellHeight = 240;
constexpr int kTextLine = 22;

// Takes its size from the selected bitmap, so one must be selected into `surface` first.
void fillBlack(Surface* surface) {
  Brush black{pixelFromRgb(0, 0, 0)};
  fillRect(surface, Rect{0, 0, surface->selected->width, surface->selected->height}, &black);
}

}  // namespace

// Returns 0, or 1 after one line on stderr. The first file that cannot be written ends the loop,
// and the sheet is then not written either.
int writeGallery(const std::string& folder, int scale) {
  std::string error;
  if (!makeFolder(folder, error)) {
    std::fprintf(stderr, "tazuneko: cannot make the gallery folder %s: %s\n", folder.c_str(), error.c_str());
    return 1;
  }
  auto scene = std::make_unique<SaverScene>();
  createPictureScene(*scene, programResources());

  Frame picture;
  picture.frameSurface.reset(createCompatibleSurface(nullptr));
  picture.glyphSurface.reset(createCompatibleSurface(nullptr));
  picture.image.reset(createBitmap(kPictureWidth, kPictureHeight));
  // Ties the two together: what is drawn on the frame surface lands in the image that writePng
  // saves.
  selectBitmap(picture.frameSurface.get(), picture.image.get());
  // Rounds up so that a part-filled last row gets its space: 9 pictures in 4 columns give (9 + 3)
  // / 4 = 3 rows.
  const int sheetRows = (kEmojiCount + kSheetColumns - 1) / kSheetColumns;
  const SurfaceHandle sheetSurface(createCompatibleSurface(nullptr));
  const BitmapHandle sheet(createBitmap(kSheetColumns * kSheetCellWidth, sheetRows * kSheetCellHeight));
  selectBitmap(sheetSurface.get(), sheet.get());
  setTextColour(sheetSurface.get(), colourRef(255, 255, 255));
  fillBlack(sheetSurface.get());

  int result = 0;
  for (int emoji = 0; emoji < kEmojiCount && result == 0; ++emoji) {
    // One bitmap serves all the pictures, so the one before must be wiped or it could show
    // through.
    fillBlack(picture.frameSurface.get());
    drawAssembledPicture(*scene, picture, emoji, 0, 0);
    char name[32];
    std::snprintf(name, sizeof name, "/emoji-%02d.png", emoji);
    if (!writePng(*picture.image, folder + name, scale, error)) {
      std::fprintf(stderr, "tazuneko: cannot write %s%s: %s\n", folder.c_str(), name, error.c_str());
      result = 1;
    }
    // Cells fill row by row: picture 6 is in column 2 and row 1, so its cell starts at 800, 240.
    const int cellLeft = (emoji % kSheetColumns) * kSheetCellWidth;
    const int cellTop = (emoji / kSheetColumns) * kSheetCellHeight;
    // Centred across the cell, 4 pixels below its top, and copied at its drawn size; `scale` is
    // applied only when a file is written.
    bitBlt(sheetSurface.get(), cellLeft + (kSheetCellWidth - kPictureWidth) / 2, cellTop + 4, kPictureWidth,
           kPictureHeight, picture.frameSurface.get(), 0, 0, RasterOp::SourceCopy);
    const CaptionEntry& caption = CaptionTable[emoji];
    // The name starts 4 pixels below the picture, with the comment one text line further down.
    const int textTop = cellTop + 4 + kPictureHeight + 4;
    textOut(sheetSurface.get(), cellLeft + 8, textTop, caption.name, static_cast<int>(std::strlen(caption.name)));
    textOut(sheetSurface.get(), cellLeft + 8, textTop + kTextLine, caption.comment,
            static_cast<int>(std::strlen(caption.comment)));
  }
  if (result == 0 && !writePng(*sheet, folder + "/gallery.png", scale, error)) {
    std::fprintf(stderr, "tazuneko: cannot write %s/gallery.png: %s\n", folder.c_str(), error.c_str());
    result = 1;
  }
  // Reached after a failure as well, because the loop stops through `result` instead of returning.
  releaseGlyphSet(*scene);
  if (result == 0) {
    std::fprintf(stderr, "tazuneko: wrote %s (emoji-00.png to emoji-%02d.png and gallery.png, scale %d)\n",
                 folder.c_str(), kEmojiCount - 1, scale);
  }
  return result;
}
