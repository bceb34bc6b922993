/*
 * Checks the text drawing that the Qt renderer does on raw pixel bitmaps. Most tests draw CP932
 * text through textOut() on a TextSurface, which installs the renderer and fills the bitmap with
 * one colour, and then examine the pixels one by one. Clipped or damaged text is compared with a
 * reference drawing of the same text. One test leaves textOut() out and compares Qt's own drawing
 * with the measured ink mask directly.
 */
#include "hosts/qt_text/text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "captions/caption_table.h"
#include "platform/text.h"
#include "support/qt_application.h"

namespace {

constexpr Pixel kNavy = 0xFF000080u;
constexpr Pixel kWhite = 0xFFFFFFFFu;

// A navy bitmap with white text selected, and the Qt renderer installed while it lives. The
// renderer is global: destroying one TextSurface removes it for the others too, so a test must
// finish drawing on an outer surface before an inner one goes out of scope.
struct TextSurface {
  TextSurface(int width, int height) : bitmap(createBitmap(width, height)) {
    ensureQtApplication();
    installQtTextRenderer();
    std::fill(bitmap->pixels, bitmap->pixels + width * height, kNavy);
    selectBitmap(&surface, bitmap);
    setTextColour(&surface, colourRef(255, 255, 255));
  }
  ~TextSurface() {
    deleteBitmap(bitmap);
    setTextRenderer(nullptr);
  }
  // The destructor frees the bitmap, so a copy would free it twice.
  TextSurface(const TextSurface&) = delete;
  TextSurface& operator=(const TextSurface&) = delete;

  Bitmap* bitmap;
  Surface surface;
};

TEST(QtTextRendererTest, WhiteTextWithNoGreyEdgesFromTheTopLeftCorner) {
  TextSurface target(240, 60);
  const char* name = CaptionTable[0].name;  // "ピカチュウ"
  // The length is in bytes, not characters: five katakana of two bytes each in CP932 make 10.
  textOut(&target.surface, 20, 10, name, 10);
  int white = 0;
  // The extremes start at the opposite ends, so the first white pixel replaces them.
  int top = 60;
  int left = 240;
  int bottom = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 240; ++x) {
      const Pixel pixel = target.bitmap->pixels[y * 240 + x];
      // Any third colour would be a blended edge, so this is the check for unsmoothed glyphs.
      ASSERT_TRUE(pixel == kNavy || pixel == kWhite) << x << "," << y;
      if (pixel != kWhite) continue;
      ++white;
      top = std::min(top, y);
      left = std::min(left, x);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_GT(white, 100);
  // The text hangs from (20, 10) and is about 16 pixels high.
  EXPECT_GE(top, 10);
  EXPECT_GE(left, 20);
  EXPECT_LE(top, 14);
  EXPECT_LE(left, 23);
  EXPECT_LE(bottom, 10 + 20);
}

// A text that hangs over the edges of a small bitmap draws there exactly the
// pixels that the same text draws on a bitmap large enough to hold all of it.
TEST(QtTextRendererTest, TextIsClippedToTheBitmap) {
  const char* comment = CaptionTable[18].comment;
  const int length = static_cast<int>(std::strlen(comment));
  constexpr int kWholeWidth = 800, kWholeHeight = 60, kWholeX = 100, kWholeY = 20;
  TextSurface whole(kWholeWidth, kWholeHeight);
  textOut(&whole.surface, kWholeX, kWholeY, comment, length);

  // The first place cuts the text at the left and top, the second at the right and bottom, the
  // third at the left.
  for (const auto& [x, y] : {std::pair{-30, -8}, std::pair{28, 10}, std::pair{-5, 3}}) {
    TextSurface part(40, 20);
    textOut(&part.surface, x, y, comment, length);
    int white = 0;
    for (int row = 0; row < 20; ++row) {
      for (int column = 0; column < 40; ++column) {
        // Finds the same point of the text in the large bitmap. For text at -30,-8 the pixel 0,0
        // lies 30 right of and 8 below the text's origin, which is column 130 and row 28 there.
        const Pixel expected = whole.bitmap->pixels[(row - y + kWholeY) * kWholeWidth + (column - x + kWholeX)];
        const Pixel pixel = part.bitmap->pixels[row * 40 + column];
        ASSERT_EQ(pixel, expected) << "text at " << x << "," << y << ": pixel " << column << "," << row;
        white += pixel == kWhite;
      }
    }
    // Two empty areas would also match, so some of the text must be visible.
    EXPECT_GT(white, 10) << "text at " << x << "," << y << " shows too little of itself to compare";
  }
}

// The ink measured once stands for Qt's own drawing of the text anywhere:
// every caption, drawn both ways at places that cut it at each edge of a
// small bitmap (and at none), leaves the same pixels.
TEST(QtTextRendererTest, MeasuredInkDrawsWhatQtDrawsAtEveryPlace) {
  ensureQtApplication();
  constexpr int kWidth = 64, kHeight = 26;
  constexpr Pixel kYellow = 0xFFFFFF00u;
  // The outer values leave little or nothing of the text inside: at kWidth - 1 a single column
  // remains, while -200 pushes a short caption out entirely.
  const int columns[] = {-200, -37, -6, 0, 3, 17, kWidth - 9, kWidth - 1};
  const int rows[] = {-15, -7, -1, 0, 5, kHeight - 12, kHeight - 3};
  Bitmap* byQt = createBitmap(kWidth, kHeight);
  Bitmap* byInk = createBitmap(kWidth, kHeight);
  Surface qtSurface, inkSurface;
  selectBitmap(&qtSurface, byQt);
  selectBitmap(&inkSurface, byInk);
  // Only Qt's surface needs a text colour; paintInk() is handed its colour as an argument.
  setTextColour(&qtSurface, colourRef(255, 255, 0));
  for (int emoji = 0; emoji < kEmojiCount; ++emoji) {
    for (const char* text : {CaptionTable[emoji].name, CaptionTable[emoji].comment}) {
      const int length = static_cast<int>(std::strlen(text));
      if (length == 0) continue;
      // Measured once per text and reused for all 8 * 7 = 56 places, which is what the comparison
      // is meant to prove sound.
      const InkMask* ink = qtTextInk(text, length);
      ASSERT_NE(ink, nullptr) << "caption " << emoji;
      ASSERT_GT(ink->width, 0) << "caption " << emoji;
      for (const int x : columns) {
        for (const int y : rows) {
          // Both bitmaps are refilled for each place, or ink from the previous one would remain.
          std::fill(byQt->pixels, byQt->pixels + kWidth * kHeight, kNavy);
          std::fill(byInk->pixels, byInk->pixels + kWidth * kHeight, kNavy);
          renderTextWithQt(&qtSurface, x, y, text, length);
          paintInk(&inkSurface, x, y, *ink, kYellow);
          for (int at = 0; at < kWidth * kHeight; ++at) {
            ASSERT_EQ(byInk->pixels[at], byQt->pixels[at])
                << "caption " << emoji << " at " << x << "," << y << ": pixel " << at % kWidth << "," << at / kWidth;
          }
        }
      }
    }
  }
  deleteBitmap(byQt);
  deleteBitmap(byInk);
}

TEST(QtTextRendererTest, TextOutsideTheBitmapChangesNoPixel) {
  const char* comment = CaptionTable[18].comment;
  const int length = static_cast<int>(std::strlen(comment));
  // Far outside, left, above, and just past the right edge: on a bitmap 40 wide, x = 40 is the
  // first column outside.
  for (const auto& [x, y] : {std::pair{5000, 5000}, std::pair{-2000, 0}, std::pair{0, -40}, std::pair{40, 0}}) {
    TextSurface target(40, 20);
    textOut(&target.surface, x, y, comment, length);
    for (int index = 0; index < 40 * 20; ++index) {
      ASSERT_EQ(target.bitmap->pixels[index], kNavy) << "text at " << x << "," << y << ": pixel " << index;
    }
  }
}

// Undecodable bytes become replacement marks: the text before them draws as it
// would alone, and the marks draw after it.
TEST(QtTextRendererTest, BrokenBytesStillDraw) {
  // 82 A0 and 81 41 are whole pairs; the second ends in the code of the letter A, which must not
  // be read as a letter. FF and the lone 82 give one replacement mark each. There is no closing
  // zero, so the length has to be passed.
  const char broken[] = {'\x82', '\xA0', '\x81', 'A', '\xFF', '\x82'};  // あ、, a bad byte, a cut-off pair
  EXPECT_EQ(decodeCp932(broken, sizeof broken), QString::fromUtf8("あ、\uFFFD\uFFFD"));

  TextSurface valid(100, 30);
  // Four bytes are the two whole pairs, without the broken rest.
  textOut(&valid.surface, 0, 0, broken, 4);
  int validRight = -1;
  for (int index = 0; index < 100 * 30; ++index) {
    if (valid.bitmap->pixels[index] == kWhite) validRight = std::max(validRight, index % 100);
  }
  ASSERT_GE(validRight, 0) << "the valid part draws nothing";

  TextSurface target(100, 30);
  textOut(&target.surface, 0, 0, broken, sizeof broken);
  int whiteAfter = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 100; ++x) {
      const Pixel pixel = target.bitmap->pixels[y * 100 + x];
      // Up to the last white column of the valid text the two drawings must agree; white pixels to
      // the right of it can only come from the marks.
      if (x <= validRight) {
        ASSERT_EQ(pixel, valid.bitmap->pixels[y * 100 + x]) << x << "," << y;
      } else {
        whiteAfter += pixel == kWhite;
      }
    }
  }
  EXPECT_GT(whiteAfter, 0) << "no replacement marks after the valid text";
}

}  // namespace
