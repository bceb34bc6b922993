#include "hosts/qt_text/text_renderer.h"

#include <gtest/gtest.h>

#include "captions/caption_table.h"
#include "platform/text.h"
#include "support/qt_application.h"

namespace {

constexpr Pixel kNavy = 0xFF000080u;
constexpr Pixel kWhite = 0xFFFFFFFFu;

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
  TextSurface(const TextSurface&) = delete;
  TextSurface& operator=(const TextSurface&) = delete;

  Bitmap* bitmap;
  Surface surface;
};

TEST(QtTextRendererTest, WhiteTextWithNoGreyEdgesFromTheTopLeftCorner) {
  TextSurface target(240, 60);
  const char* name = CaptionTable[0].name;  // "ピカチュウ"
  textOut(&target.surface, 20, 10, name, 10);
  int white = 0;
  int top = 60;
  int left = 240;
  int bottom = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 240; ++x) {
      const Pixel pixel = target.bitmap->pixels[y * 240 + x];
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

TEST(QtTextRendererTest, TextIsClippedToTheBitmap) {
  TextSurface target(40, 20);
  const char* comment = CaptionTable[18].comment;
  textOut(&target.surface, -30, -8, comment, static_cast<int>(std::strlen(comment)));
  textOut(&target.surface, 30, 15, comment, static_cast<int>(std::strlen(comment)));
  textOut(&target.surface, 5000, 5000, comment, static_cast<int>(std::strlen(comment)));
  for (int index = 0; index < 40 * 20; ++index) {
    const Pixel pixel = target.bitmap->pixels[index];
    EXPECT_TRUE(pixel == kNavy || pixel == kWhite);
  }
}

TEST(QtTextRendererTest, BrokenBytesStillDraw) {
  TextSurface target(100, 30);
  const char broken[] = {'\x82', '\xA0', '\x81', 'A', '\xFF', '\x82'};  // a cut-off pair at the end
  EXPECT_EQ(decodeCp932(broken, 2), QString::fromUtf8("あ"));
  textOut(&target.surface, 0, 0, broken, sizeof broken);
  EXPECT_FALSE(decodeCp932(broken, sizeof broken).isEmpty());
}

}  // namespace
