#include "hosts/headless/recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "support/scratch_folder.h"

namespace {

using BitmapPointer = std::unique_ptr<Bitmap, void (*)(Bitmap*)>;

BitmapPointer bitmapOf(int width, int height) { return BitmapPointer(createBitmap(width, height), deleteBitmap); }

Pixel colourAt(const IndexedImage& image, std::size_t at) {
  const GifColorType& entry = image.colours.at(image.indices.at(at));
  return pixelFromRgb(entry.Red, entry.Green, entry.Blue);
}

TEST(IndexColours, KeepsEveryColourExactlyUpTo256AndIgnoresTheAlphaByte) {
  // 256 colours, each once, then the first colour again with another alpha byte.
  auto frame = bitmapOf(257, 1);
  for (int x = 0; x < 256; ++x) frame->pixels[x] = pixelFromRgb(x, 255 - x, (x * 7) & 0xFF);
  frame->pixels[256] = frame->pixels[0] & 0x00FFFFFFu;

  const IndexedImage image = indexColours(*frame);
  EXPECT_EQ(image.colours.size(), 256u);
  for (int x = 0; x < 257; ++x) {
    EXPECT_EQ(colourAt(image, x), pixelFromRgb(x % 256, 255 - x % 256, ((x % 256) * 7) & 0xFF)) << "pixel " << x;
  }
}

TEST(IndexColours, BeyondTheLimitKeepsTheFrequentColoursAndMapsTheRareToTheNearest) {
  // 256 colours twice each (far apart in green), then 50 rare colours that
  // each lie one step of blue from one of them.
  constexpr int kFrequent = 256;
  constexpr int kRare = 50;
  auto frame = bitmapOf(2 * kFrequent + kRare, 1);
  auto frequent = [](int index) { return pixelFromRgb(index & 0x0F ? 0 : 255, index, 128); };
  for (int index = 0; index < kFrequent; ++index) {
    frame->pixels[2 * index] = frequent(index);
    frame->pixels[2 * index + 1] = frequent(index);
  }
  for (int rare = 0; rare < kRare; ++rare) frame->pixels[2 * kFrequent + rare] = frequent(rare * 5) + 1;

  const IndexedImage image = indexColours(*frame);
  ASSERT_EQ(image.colours.size(), 256u);
  for (int index = 0; index < kFrequent; ++index) EXPECT_EQ(colourAt(image, 2 * index), frequent(index));
  for (int rare = 0; rare < kRare; ++rare) {
    EXPECT_EQ(colourAt(image, 2 * kFrequent + rare), frequent(rare * 5)) << "rare colour " << rare;
  }
}

// A recording of frames with more colours than one palette holds, painted
// straight into the screen by a stand-in window procedure, read back with
// the GIF library and shown as a viewer shows it: each frame's image laid
// over the ones before.
constexpr int kWidth = 40;
constexpr int kHeight = 20;
constexpr int kHalf = kWidth * kHeight / 2;

Pixel distinctColour(int number) { return pixelFromRgb(number & 0xFF, number >> 8, 77); }

// What each frame paints, from its number: the rectangle and the colour of
// each of its pixels, counted along the rectangle's rows.
struct PaintedRect {
  Rect rect;
  std::function<Pixel(int at)> colour;
};
const std::vector<PaintedRect> kPaints = {
    // Two colours.
    {{0, 0, kWidth, kHeight}, [](int at) { return at % 7 == 0 ? pixelFromRgb(255, 255, 255) : kPixelOpaque; }},
    // 400 colours in the top half: the screen and the box have more than
    // 256, so the box is approximated.
    {{0, 0, kWidth, kHeight / 2}, [](int at) { return distinctColour(at); }},
    // Most of the top half in two colours: the 100 colours left of the
    // frame before fit a palette, and what was approximated is shown
    // exactly, painted again or not.
    {{0, 0, 30, kHeight / 2}, [](int at) { return at % 3 == 0 ? pixelFromRgb(0, 0, 255) : kPixelOpaque; }},
    // A small change.
    {{3, 12, 7, 15}, [](int) { return pixelFromRgb(1, 2, 3); }},
    // 200 other colours in the bottom half: the screen has more than 256,
    // its box fewer, here and in the next frame.
    {{0, kHeight / 2, kWidth, kHeight}, [](int at) { return distinctColour(2000 + at % 200); }},
    {{10, 15, 30, 17}, [](int at) { return at < 20 ? pixelFromRgb(9, 9, 9) : pixelFromRgb(200, 100, 0); }},
};

std::vector<std::vector<Pixel>> paintedFrames;

LResult paintingProcedure(Window* window, Message message, WParam, LParam) {
  if (message != WM_PAINT) return 0;
  Surface* surface = beginPaint(window);
  Bitmap& screen = *surface->selected;
  const PaintedRect& paint = kPaints[paintedFrames.size()];
  int at = 0;
  for (int y = paint.rect.top; y < paint.rect.bottom; ++y) {
    for (int x = paint.rect.left; x < paint.rect.right; ++x) screen.pixels[y * kWidth + x] = paint.colour(at++);
  }
  markBitmapWritten(screen, paint.rect);
  endPaint(window, surface);
  paintedFrames.emplace_back(screen.pixels, screen.pixels + kWidth * kHeight);
  return 0;
}

TEST(RecordGif, ShowsEveryFrameExactlyWhereItsColoursFitOnePalette) {
  ScratchFolder folder;
  const std::string path = folder.file("many-colours.gif");
  SimulatedScreen screen;
  screen.width = kWidth;
  screen.height = kHeight;
  screen.clockGiven = true;
  screen.framesPerSecond = static_cast<int>(kPaints.size());
  paintedFrames.clear();
  ASSERT_EQ(recordGif(path, 1, screen, paintingProcedure), 0);
  ASSERT_EQ(paintedFrames.size(), kPaints.size());

  int error = 0;
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(DGifOpenFileName(path.c_str(), &error),
                                                           [](GifFileType* file) { DGifCloseFile(file, nullptr); });
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  ASSERT_EQ(DGifSlurp(gif.get()), GIF_OK) << GifErrorString(gif->Error);
  ASSERT_EQ(gif->ImageCount, static_cast<int>(kPaints.size()));
  std::vector<Pixel> shown(kWidth * kHeight, 0);
  for (int frame = 0; frame < gif->ImageCount; ++frame) {
    const SavedImage& image = gif->SavedImages[frame];
    const GifImageDesc& place = image.ImageDesc;
    const ColorMapObject* map = place.ColorMap != nullptr ? place.ColorMap : gif->SColorMap;
    ASSERT_NE(map, nullptr);
    for (int y = 0; y < place.Height; ++y) {
      for (int x = 0; x < place.Width; ++x) {
        const GifColorType& entry = map->Colors[image.RasterBits[y * place.Width + x]];
        shown[(place.Top + y) * kWidth + place.Left + x] = pixelFromRgb(entry.Red, entry.Green, entry.Blue);
      }
    }
    const std::vector<Pixel>& painted = paintedFrames[frame];
    // Only the frame with 400 colours in its box is approximated, and only
    // in that box.
    const int exactFrom = frame == 1 ? kHalf : 0;
    int differing = 0;
    for (int at = exactFrom; at < kWidth * kHeight; ++at) differing += shown[at] != painted[at];
    EXPECT_EQ(differing, 0) << "frame " << frame;
  }
}

}  // namespace
