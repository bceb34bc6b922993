/*
 * Runs the saver offscreen twice per case, once at the logical size and once at full size with a
 * scale, and compares the copied frames pixel by pixel. Each logical pixel must fill a scale by
 * scale block, and leftover columns and rows must show the configured background. The comparison
 * relies on both runs sharing one fixed clock and one settings file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "hosts/headless/offscreen_window.h"
#include "hosts/qt_text/text_renderer.h"
#include "saver/saver.h"
#include "support/qt_application.h"
#include "support/scratch_folder.h"

namespace {

// Every frame of a run, as the screen showed it.
std::vector<std::vector<Pixel>> framesOf(const SimulatedScreen& screen, long count) {
  std::vector<std::vector<Pixel>> frames;
  runOffscreenWindow(screen, count, ScreenSaverProc, [&](long, const OffscreenWindowHost& host, Window&) {
    const Bitmap& screen = *host.pixels();
    frames.emplace_back(screen.pixels, screen.pixels + static_cast<std::size_t>(screen.width) * screen.height);
    return true;
  });
  return frames;
}

struct ScaledCase {
  int width, height, scale;
};

TEST(ScaledFrames, AreTheLogicalFramesWithEveryPixelRepeatedAndTheMarginInTheBackground) {
  ensureQtApplication();
  installQtTextRenderer();
  ScratchFolder folder;
  EnvironmentGuard guard("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  // The temporary stream closes at the end of this statement, so the settings are written out
  // before either run starts.
  std::ofstream(folder.file("Tazuneko.ini")) << "[Tazuneko]\nRGBR=10\nRGBG=20\nRGBB=30\nCOMM=1\n";
  const Pixel background = pixelFromRgb(10, 20, 30);
  // Enough frames for the first picture to gather and its caption to come down.
  constexpr long kFrames = 70;
  // 1031 by 771 at scale 2 gives 515 by 385 logical pixels, leaving one column and one row of
  // margin; 1024 by 768 at scale 4 leaves none.
  for (const ScaledCase& c : {ScaledCase{1031, 771, 2}, ScaledCase{1001, 752, 3}, ScaledCase{1024, 768, 4}}) {
    SimulatedScreen logical;
    logical.clockGiven = true;
    logical.clock = 1700000000;
    logical.width = c.width / c.scale;
    logical.height = c.height / c.scale;
    SimulatedScreen scaled = logical;
    scaled.width = c.width;
    scaled.height = c.height;
    scaled.scale = c.scale;
    const auto expected = framesOf(logical, kFrames);
    const auto shown = framesOf(scaled, kFrames);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t frame = 0; frame < shown.size(); ++frame) {
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          // Column 1030 at scale 2 maps to logical column 515, one past the last, so it is margin
          // and expected is not indexed there.
          const bool inFrame = x / c.scale < logical.width && y / c.scale < logical.height;
          const Pixel want = inFrame
                                 ? expected[frame][static_cast<std::size_t>(y / c.scale) * logical.width + x / c.scale]
                                 : background;
          ASSERT_EQ(shown[frame][static_cast<std::size_t>(y) * c.width + x], want)
              << c.width << "x" << c.height << " at scale " << c.scale << ", frame " << frame << ", pixel " << x << ","
              << y;
        }
      }
    }
  }
}

}  // namespace
