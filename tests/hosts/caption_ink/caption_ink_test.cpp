/*
 * Checks that captions drawn from ink measured in a child process match, pixel for pixel, what Qt
 * draws directly, and that a child ending early leaves them undrawn. Each test hands
 * startCaptionInk a function that writes to a descriptor, then draws through textOut on fresh
 * surfaces. Both end by clearing the text renderer, which is shared by the whole process.
 */
#include "hosts/caption_ink/caption_ink.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "captions/captions.h"
#include "hosts/qt_text/text_renderer.h"
#include "platform/text.h"
#include "support/qt_application.h"

namespace {

constexpr Pixel kNavy = 0xFF000080u;
constexpr int kWidth = 700;
constexpr int kHeight = 24;

// A navy canvas with yellow as its text colour, so that drawn ink shows as a change from kNavy. It
// owns the bitmap its surface draws on; a copy would delete that bitmap twice, hence no copying.
struct InkSurface {
  InkSurface() : bitmap(createBitmap(kWidth, kHeight)) {
    std::fill(bitmap->pixels, bitmap->pixels + kWidth * kHeight, kNavy);
    selectBitmap(&surface, bitmap);
    setTextColour(&surface, colourRef(255, 255, 0));
  }
  ~InkSurface() { deleteBitmap(bitmap); }
  InkSurface(const InkSurface&) = delete;
  InkSurface& operator=(const InkSurface&) = delete;
  bool untouched() const {
    return std::all_of(bitmap->pixels, bitmap->pixels + kWidth * kHeight, [](Pixel p) { return p == kNavy; });
  }

  Bitmap* bitmap;
  Surface surface;
};

int measureWithQt(int fd) {
  ensureQtApplication();
  std::string error;
  return writeCaptionInk(fd, qtTextInk, error) ? 0 : 1;
}

// A child that dies halfway through its table, as one that runs out of
// memory or is killed would.
int measureHalfway(int fd) {
  const char broken[] = {5, 0, 0, 0, 'a', 'b'};
  return write(fd, broken, sizeof broken) == sizeof broken ? 1 : 2;
}

TEST(CaptionInkTest, EveryCaptionFromTheChildsInkIsWhatQtDraws) {
  std::string error;
  ASSERT_TRUE(startCaptionInk(measureWithQt, error)) << error;
  // Qt is started here only to draw the texts the other way, after the
  // child has been made.
  ensureQtApplication();
  int drawn = 0;
  for (const std::string_view text : captionTexts()) {
    // An empty text would leave byQt untouched and fail the check below.
    if (text.empty()) continue;
    InkSurface fromChild;
    InkSurface byQt;
    textOut(&fromChild.surface, 3, 2, text.data(), static_cast<int>(text.size()));
    renderTextWithQt(&byQt.surface, 3, 2, text.data(), static_cast<int>(text.size()));
    // Without this, two blank canvases would compare equal and pass.
    ASSERT_FALSE(byQt.untouched());
    ASSERT_TRUE(std::equal(fromChild.bitmap->pixels, fromChild.bitmap->pixels + kWidth * kHeight, byQt.bitmap->pixels))
        << "caption " << drawn;
    ++drawn;
  }
  // Keeps a shortened caption list from passing: at least 34 texts must have been compared.
  EXPECT_GT(drawn, 33);
  // A text the table lacks is not drawn.
  InkSurface other;
  textOut(&other.surface, 3, 2, "xyz", 3);
  EXPECT_TRUE(other.untouched());
  setTextRenderer(nullptr);
}

TEST(CaptionInkTest, AChildThatEndsEarlyLeavesTheCaptionsUndrawnAndSaysSo) {
  std::string error;
  ASSERT_TRUE(startCaptionInk(measureHalfway, error)) << error;
  const std::string_view name = captionTexts().front();
  InkSurface target;
  testing::internal::CaptureStderr();
  textOut(&target.surface, 3, 2, name.data(), static_cast<int>(name.size()));
  // The second draw shows that the failure is reported once, not at each caption.
  textOut(&target.surface, 3, 2, name.data(), static_cast<int>(name.size()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(target.untouched());
  EXPECT_EQ(said, "tazuneko: cannot draw the captions: the text measurer ended before it had measured every caption\n");
  setTextRenderer(nullptr);
}

}  // namespace
