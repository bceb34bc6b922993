// Stored colours at the ends of the 32-bit range, as a hand-edited settings
// file can give them: in random mode they fade toward their target 8 at a
// time like any other value, without overflowing on the way.
#include <gtest/gtest.h>

#include <climits>

#include "saver/saver.h"
#include "support/scene_host.h"

namespace {

TEST(ExtremeColourTest, FarChannelsStepByEightWithoutOverflow) {
  SaverWindow saver(320, 240, "[Tazuneko]\nRGBR=128\nRGBG=-2147483648\nRGBB=2147483647\n");
  SaverScene& scene = saver.scene();
  ASSERT_TRUE(scene.randomColour);
  ASSERT_EQ(scene.currentColour, (Colour{128, INT_MIN, INT_MAX}));
  struct Case {
    Colour from, to, after;
  };
  const Case cases[] = {
      {{128, INT_MIN, INT_MAX}, {0, 0, 255}, {120, INT_MIN + 8, INT_MAX - 8}},
      {{INT_MIN + 3, INT_MAX - 3, 0}, {255, 0, 128}, {INT_MIN + 11, INT_MAX - 11, 8}},
  };
  for (const Case& fade : cases) {
    scene.currentColour = fade.from;
    scene.targetColour = fade.to;
    TestFrame frame(2, 2);
    paintBackground(scene, frame.frame);
    EXPECT_EQ(scene.currentColour, fade.after);
    // The frame is painted with the low 8 bits of the colour before the step.
    EXPECT_EQ(frame.pixel(1, 1), pixelFromRgb(fade.from.red, fade.from.green, fade.from.blue));
  }
}

}  // namespace
