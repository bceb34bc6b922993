/*
 * Checks how a frame is scaled up to the screen: choosing the scale, repeating the pixels,
 * redrawing only what changed, and placing scenes on monitors. enlargeFrame is first checked pixel
 * by pixel against a direct formula. The later tests then use it as the reference: after
 * enlargeChanges or enlargeRects, the destination must equal a full enlargement of the current
 * frame. Those two also report the rectangles they wrote, and the tests check that list as well.
 * Each redraw builds on what earlier calls left in the destination and, for enlargeChanges, in the
 * ShownFrame, so the order of calls matters.
 */
#include "platform/frame_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct DensityCase {
  const char* what;
  // The values run: monitor pixels, monitor millimetres, screen pixels, screen millimetres, each
  // as width then height, and last the density setting in dpi. Values left out mean that source is
  // not known.
  MonitorDensity density;
  int scale;
};

TEST(AutomaticScale, TakesTheFirstPlausibleDensityElseTheHeight) {
  // The scale is the density divided by 96, rounded to nearest and kept from 1 to 4. For example,
  // 2560 pixels over 455 mm is 2560 / 455 * 25.4 = 142.9 dpi, or 1.49, which gives 1; 2740 over
  // 480 mm is 145 dpi, or 1.51, which gives 2. The 16x9 mm case would be 6096 dpi, so it is passed
  // over for the setting of 96.
  const DensityCase cases[] = {
      {"3840x2160 on 508x286 mm is 192 dpi", {3840, 2160, 508, 286}, 2},
      {"1920x1080 on 508x286 mm is 96 dpi", {1920, 1080, 508, 286}, 1},
      {"143 dpi rounds down", {2560, 1440, 455, 256}, 1},
      {"145 dpi rounds up", {2740, 1540, 480, 270}, 2},
      {"476 dpi is clamped to 4", {3840, 2160, 205, 115}, 4},
      {"50 dpi is 1", {1024, 768, 520, 390}, 1},
      {"without monitor millimetres the screen's count", {3840, 2160, 0, 0, 3840, 2160, 508, 286}, 2},
      {"the monitor's millimetres come before the screen's", {1920, 1080, 508, 286, 1920, 1080, 254, 143}, 1},
      {"a placeholder aspect ratio in centimetres is ignored", {3840, 2160, 16, 9, 0, 0, 0, 0, 96}, 1},
      {"directions that disagree are ignored", {3840, 2160, 508, 143, 0, 0, 0, 0, 288}, 3},
      {"then the density setting", {3840, 2160, 0, 0, 0, 0, 0, 0, 192}, 2},
      {"a setting of 0 means none: a tall monitor is 2", {3840, 2160}, 2},
      {"exactly 2000 high is tall", {3000, 2000}, 2},
      {"1999 high is not", {3000, 1999}, 1},
      {"an absurd setting is ignored", {1920, 1080, 0, 0, 0, 0, 0, 0, 9600}, 1},
  };
  for (const DensityCase& c : cases) EXPECT_EQ(automaticScale(c.density), c.scale) << c.what;
}

constexpr Pixel kMargin = 0xFF00FF00u;

// A frame whose pixel (x, y) is 0xFF0000yx.
std::vector<Pixel> numberedPixels(int width, int height) {
  std::vector<Pixel> pixels;
  for (int y = 0; y < height; ++y) {
    // The row sits four bits above the column, so pixels stay distinct only in frames up to 16
    // wide; a wider one would let x run into y's bits.
    for (int x = 0; x < width; ++x) pixels.push_back(kPixelOpaque | static_cast<Pixel>(y << 4 | x));
  }
  return pixels;
}

// The stride is counted in pixels, not bytes, and is at least the width.
struct EnlargeCase {
  int frameWidth, frameHeight, scale, width, height, stride;
};

TEST(EnlargeFrame, RepeatsEveryPixelAndFillsTheMarginAndNothingBeyondTheRows) {
  const EnlargeCase cases[] = {
      {3, 2, 1, 3, 2, 3},                       // scale 1 is a plain copy
      {3, 2, 2, 6, 4, 6},                       // exact multiple
      {3, 2, 2, 7, 5, 9},                       // one column and one row of margin, rows apart by more than a row
      {2, 3, 3, 8, 11, 8},                      // two columns and two rows of margin at scale 3
      {2, 2, 4, 8, 8, 8},  {4, 3, 2, 5, 3, 5},  // a frame larger than the destination is cut at its edges
  };
  constexpr Pixel kUntouched = 0xFFABCDEFu;
  for (const EnlargeCase& c : cases) {
    std::vector<Pixel> source = numberedPixels(c.frameWidth, c.frameHeight);
    const Bitmap frame{c.frameWidth, c.frameHeight, source.data()};
    std::vector<Pixel> destination(static_cast<std::size_t>(c.stride) * c.height, kUntouched);
    enlargeFrame(frame, c.scale, kMargin, destination.data(), c.width, c.height, static_cast<std::size_t>(c.stride));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.stride; ++x) {
        const bool inFrame = x / c.scale < c.frameWidth && y / c.scale < c.frameHeight;
        // The width is tested first because pixels between the width and the stride are not the
        // function's to write. For the 3x2 frame at scale 2 on 7x5 with stride 9, x = 5 shows
        // frame column 2, x = 6 is margin since 6 / 2 = 3 is past the frame, and x = 7 and 8 must
        // keep kUntouched.
        const Pixel expected = x >= c.width ? kUntouched
                               : inFrame    ? source[static_cast<std::size_t>(y / c.scale) * c.frameWidth + x / c.scale]
                                            : kMargin;
        ASSERT_EQ(destination[static_cast<std::size_t>(y) * c.stride + x], expected)
            << c.frameWidth << "x" << c.frameHeight << " at " << c.scale << " into " << c.width << "x" << c.height
            << ": pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace

namespace {

bool insideAny(const std::vector<PixelRect>& rects, int x, int y) {
  for (const PixelRect& rect : rects) {
    // The right and bottom edges are exclusive, so rectangles that touch share no pixel.
    if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height) return true;
  }
  return false;
}

TEST(EnlargeChanges, KeepsTheDestinationEnlargedAndNamesEveryPixelItChanged) {
  // Sizes off the block grid, with a margin at scale 2 and 3.
  struct Case {
    int frameWidth, frameHeight, scale, width, height;
  };
  // At scale 2 the 150x40 frame covers 300x80 of 301x81, and at scale 3 the 70x17 frame covers
  // 210x51 of 212x53.
  for (const Case& c : {Case{150, 40, 2, 301, 81}, Case{70, 17, 3, 212, 53}}) {
    std::vector<Pixel> pixels(static_cast<std::size_t>(c.frameWidth) * c.frameHeight, kPixelOpaque);
    Bitmap frame{c.frameWidth, c.frameHeight, pixels.data()};
    ShownFrame shown;
    std::vector<Pixel> destination(static_cast<std::size_t>(c.width) * c.height);
    std::vector<Pixel> expected(destination.size());
    std::vector<PixelRect> written;
    // The first call passes true because nothing has been shown yet: the destination is still all
    // zero and has to be written whole, which is reported as one rectangle. Later calls pass false
    // and rely on what this one left in shown and destination.
    enlargeChanges(frame, shown, true, c.scale, kMargin, destination.data(), c.width, c.height,
                   static_cast<std::size_t>(c.width), written);
    ASSERT_EQ(written.size(), 1u);
    // A fixed start makes the pixel changes the same on every run, so a failing step can be
    // repeated.
    std::uint32_t state = 7;
    // Each step changes a few scattered pixels, except steps 20 to 24, which
    // take the frame through one colour, a stray pixel and back, and another
    // colour, and the last, which changes nothing.
    constexpr Pixel kFirstFill = 0xFF203040u;
    constexpr Pixel kSecondFill = 0xFF405060u;
    for (int step = 0; step < 40; ++step) {
      const bool planned = step >= 20 && step <= 24;
      // Ordinary steps change one to five pixels; the planned steps and the last draw no random
      // ones.
      const int changes = step == 39 || planned ? 0 : 1 + step % 5;
      if (step == 20) std::fill(pixels.begin(), pixels.end(), kFirstFill);
      if (step == 22) pixels[5] = kSecondFill;
      if (step == 23) pixels[5] = kFirstFill;
      if (step == 24) std::fill(pixels.begin(), pixels.end(), kSecondFill);
      for (int change = 0; change < changes; ++change) {
        // Unsigned arithmetic wraps, which this generator relies on. The position is taken from
        // the bits above the lowest eight, as the low bits of such a generator repeat after short
        // cycles.
        state = state * 1103515245u + 12345u;
        pixels[(state >> 8) % pixels.size()] = kPixelOpaque | (state & 0xFFFFFFu);
      }
      // The corners, where runs of blocks end.
      if (step == 10) pixels.back() = 0xFF123456u;
      if (step == 11) pixels[static_cast<std::size_t>(c.frameWidth) - 1] = 0xFF654321u;
      const std::vector<Pixel> before = destination;
      written.clear();
      enlargeChanges(frame, shown, false, c.scale, kMargin, destination.data(), c.width, c.height,
                     static_cast<std::size_t>(c.width), written);
      enlargeFrame(frame, c.scale, kMargin, expected.data(), c.width, c.height, static_cast<std::size_t>(c.width));
      ASSERT_EQ(destination, expected) << "step " << step;
      ASSERT_EQ(shown.pixels, pixels) << "step " << step;
      // Step 21 follows the fill of step 20 and touches no pixel, so like step 39 it must report
      // nothing, even though the whole frame is one colour.
      if (step == 21 || step == 39) {
        EXPECT_TRUE(written.empty()) << "step " << step;
      }
      // The check runs one way: a pixel that changed must lie in a reported rectangle, but a
      // rectangle may also cover pixels that did not change. A missed pixel would stay stale
      // wherever only the reported parts are passed on.
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y) * c.width + x;
          if (before[at] != destination[at]) {
            ASSERT_TRUE(insideAny(written, x, y)) << "step " << step << ": pixel " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(EnlargeChanges, WritesTheWholeDestinationWhenTheMarginChanges) {
  // A 5x3 frame at scale 2 on 11x7 leaves one margin column and row; a new
  // background colour must reach them though no frame pixel changed.
  std::vector<Pixel> pixels(15, kPixelOpaque);
  Bitmap frame{5, 3, pixels.data()};
  ShownFrame shown;
  std::vector<Pixel> destination(11 * 7);
  std::vector<PixelRect> written;
  enlargeChanges(frame, shown, true, 2, kMargin, destination.data(), 11, 7, 11, written);
  constexpr Pixel kOtherMargin = 0xFF0000FFu;
  written.clear();
  // The third argument is false, so only the difference from the margin colour of the first call
  // can cause the full write.
  enlargeChanges(frame, shown, false, 2, kOtherMargin, destination.data(), 11, 7, 11, written);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written.front(), (PixelRect{0, 0, 11, 7}));
  EXPECT_EQ(destination.back(), kOtherMargin);
  // Index 10 is the last column of the top row, beyond the 10 columns the frame covers; the last
  // pixel of all is in both the margin column and the margin row.
  EXPECT_EQ(destination[10], kOtherMargin);
}

MonitorArea monitorAt(int x, int y, int width, int height, double dpi = kBaseDpi) {
  // No millimetres are given, so the density setting alone decides the automatic scale: 192 gives
  // 2.
  MonitorDensity density{width, height};
  density.settingDpi = dpi;
  return {{x, y, width, height}, density};
}

// A requested scale of 0 asks for the automatic one. Each expected layout holds the area on the
// destination, the scale, and the scene's own width and height, in the order of the monitors.
struct LayoutCase {
  const char* what;
  SceneSpread spread;
  std::vector<MonitorArea> monitors;
  PixelRect window;
  int requestedScale;
  std::vector<SceneLayout> layouts;
};

TEST(LayoutScenes, PlacesEachSceneAndItsScale) {
  // No area may be wider than 1000 or hold more than 600,000 pixels, counted before the scale is
  // applied. The 1001x601 monitor is first cut to 1000 wide, which allows 600 rows; at scale 3
  // that gives a scene of 333x200, covering 999x600 and leaving one column of margin.
  const SceneLimits limits{1000, 600'000};
  const LayoutCase cases[] = {
      {"a scene on each monitor at its own scale",
       SceneSpread::EachMonitor,
       {monitorAt(0, 0, 800, 600), monitorAt(800, 0, 900, 500, 192)},
       {},
       0,
       {{{0, 0, 800, 600}, 1, 800, 600}, {{800, 0, 900, 500}, 2, 450, 250}}},
      {"the scale asked for on every monitor, the remainder left as margin",
       SceneSpread::EachMonitor,
       {monitorAt(0, 0, 1001, 601)},
       {},
       3,
       {{{0, 0, 1000, 600}, 3, 333, 200}}},
      {"a scale larger than a side fits that side",
       SceneSpread::EachMonitor,
       {monitorAt(0, 0, 2, 300)},
       {},
       4,
       {{{0, 0, 2, 300}, 2, 1, 150}}},
      {"a monitor past the largest scene keeps its top left",
       SceneSpread::EachMonitor,
       {monitorAt(0, 0, 1000, 1000)},
       {},
       1,
       {{{0, 0, 1000, 600}, 1, 1000, 600}}},
      {"the preview shows the primary monitor's scene at scale 1",
       SceneSpread::Preview,
       {monitorAt(0, 0, 800, 600, 192), monitorAt(800, 0, 800, 600)},
       {0, 0, 320, 200},
       0,
       {{{0, 0, 320, 200}, 1, 400, 300}}},
      {"a window takes the scale of its monitor",
       SceneSpread::Window,
       {monitorAt(0, 0, 1600, 1200, 192)},
       {0, 0, 301, 201},
       0,
       {{{0, 0, 301, 201}, 2, 150, 100}}},
      {"a window larger than the largest scene is cut",
       SceneSpread::Window,
       {monitorAt(0, 0, 800, 600)},
       {0, 0, 5000, 5000},
       1,
       {{{0, 0, 1000, 600}, 1, 1000, 600}}},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(layoutScenes(c.spread, c.monitors, c.window, c.requestedScale, limits), c.layouts) << c.what;
  }
  // With no monitors there is nothing to place, and the result is an empty list rather than a
  // default scene.
  EXPECT_TRUE(layoutScenes(SceneSpread::EachMonitor, {}, {}, 0, limits).empty());
}

}  // namespace

namespace {

// Rectangles of a frame that changed, enlarged alone, leave the destination
// as enlarging the whole new frame would, at every scale and with a margin.
TEST(EnlargeRects, OnlyTheChangedRectanglesBringTheDestinationUpToTheNewFrame) {
  struct Case {
    int frameWidth, frameHeight, scale, width, height;
  };
  // The first case has no margin; the others leave one and two pixels of it at the right and
  // bottom.
  for (const Case& c : {Case{9, 7, 1, 9, 7}, Case{9, 7, 2, 19, 15}, Case{8, 5, 3, 26, 17}}) {
    std::vector<Pixel> pixels = numberedPixels(c.frameWidth, c.frameHeight);
    const Bitmap frame{c.frameWidth, c.frameHeight, pixels.data()};
    std::vector<Pixel> destination(static_cast<std::size_t>(c.width) * c.height);
    enlargeFrame(frame, c.scale, kMargin, destination.data(), c.width, c.height, static_cast<std::size_t>(c.width));
    // Two rectangles change, one of them reaching past the frame's corner.
    const std::vector<Rect> changed{{1, 1, 3, 4}, {c.frameWidth - 2, c.frameHeight - 1, c.frameWidth + 5, 99}};
    for (const Rect& rect : changed) {
      for (int y = rect.top; y < std::min(rect.bottom, c.frameHeight); ++y) {
        for (int x = rect.left; x < std::min(rect.right, c.frameWidth); ++x) {
          // Flipping bits changes each pixel for certain and keeps its alpha. The two rectangles
          // must not overlap, or a pixel flipped twice would be back at its old value.
          pixels[static_cast<std::size_t>(y) * c.frameWidth + x] ^= 0x00FF00FFu;
        }
      }
    }
    std::vector<PixelRect> written;
    // No margin colour is passed, so the margin has to be in place already from the full
    // enlargement above.
    enlargeRects(frame, changed, c.scale, destination.data(), c.width, c.height, static_cast<std::size_t>(c.width),
                 written);
    std::vector<Pixel> expected(destination.size());
    enlargeFrame(frame, c.scale, kMargin, expected.data(), c.width, c.height, static_cast<std::size_t>(c.width));
    EXPECT_EQ(destination, expected) << "at scale " << c.scale;
    // The first rectangle is 2 wide and 3 high, so at scale 3 it becomes {3, 3, 6, 9}. The second
    // is cut at the frame's edges to 2x1, which for the 8x5 frame at scale 3 gives {18, 12, 6, 3}.
    const std::vector<PixelRect> expectedWritten{
        {c.scale, c.scale, 2 * c.scale, 3 * c.scale},
        {(c.frameWidth - 2) * c.scale, (c.frameHeight - 1) * c.scale, 2 * c.scale, c.scale}};
    ASSERT_EQ(written.size(), expectedWritten.size());
    for (std::size_t at = 0; at < written.size(); ++at) {
      EXPECT_EQ(written[at].x, expectedWritten[at].x);
      EXPECT_EQ(written[at].y, expectedWritten[at].y);
      EXPECT_EQ(written[at].width, expectedWritten[at].width);
      EXPECT_EQ(written[at].height, expectedWritten[at].height);
    }
  }
}

// A rectangle named as changed is cut down to the box of the pixels that
// truly differ, and one where none does names nothing.
TEST(EnlargeRects, NamesOnlyTheBoxOfThePixelsThatDiffer) {
  std::vector<Pixel> pixels = numberedPixels(8, 6);
  const Bitmap frame{8, 6, pixels.data()};
  std::vector<Pixel> destination(17 * 13);
  enlargeFrame(frame, 2, kMargin, destination.data(), 17, 13, 17);
  // The two changed pixels are (2, 1) and (4, 3), both inside the first rectangle passed below;
  // the second rectangle holds no change.
  pixels[1 * 8 + 2] ^= 0x00FFFFFFu;
  pixels[3 * 8 + 4] ^= 0x00FFFFFFu;
  std::vector<PixelRect> written;
  enlargeRects(frame, {{0, 0, 7, 5}, {6, 5, 8, 6}}, 2, destination.data(), 17, 13, 17, written);
  std::vector<Pixel> expected(destination.size());
  enlargeFrame(frame, 2, kMargin, expected.data(), 17, 13, 17);
  EXPECT_EQ(destination, expected);
  ASSERT_EQ(written.size(), 1u);
  // The box around both pixels spans columns 2 to 4 and rows 1 to 3, so 3x3 at (2, 1), which scale
  // 2 turns into 6x6 at (4, 2).
  EXPECT_EQ(written[0], (PixelRect{4, 2, 6, 6}));
}

}  // namespace
