#include "hosts/headless/recording.h"

#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
