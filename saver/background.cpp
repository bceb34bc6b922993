// The background colour: the fill of every frame, its fade toward the
// target, and the random target chosen for each new picture.
#include "saver/saver.h"

namespace {

constexpr int kFadeStep = 8;
constexpr int kFadeSnap = 10;

void fadeChannel(std::int32_t& current, std::int32_t target) {
  if (current == target) return;
  // Taken in 64 bits: a hand-edited channel can lie anywhere in the 32-bit range.
  const std::int64_t distance = current > target ? std::int64_t{current} - target : std::int64_t{target} - current;
  if (distance <= kFadeSnap) {
    current = target;
  } else {
    current += current < target ? kFadeStep : -kFadeStep;
  }
}

// One of the three levels 0, 128 and 255 from one draw.
std::int32_t drawLevel(SaverScene& scene) {
  const int level = (drawRandom(scene) % 3) * 128;
  return level == 256 ? 255 : level;
}

}  // namespace

void paintBackground(SaverScene& scene, Frame& frame) {
  // The frame shows the colour from before its own fade step.
  const Colour& shown = scene.currentColour;
  frame.background.reset(createSolidBrush(colourRef(shown.red, shown.green, shown.blue)));
  // The window learns the colour too, for the margin it may show around the
  // frame.
  setBackgroundColour(frame.paintSurface, colourRef(shown.red, shown.green, shown.blue));
  fadeChannel(scene.currentColour.red, scene.targetColour.red);
  fadeChannel(scene.currentColour.green, scene.targetColour.green);
  fadeChannel(scene.currentColour.blue, scene.targetColour.blue);
  fillRect(frame.frameSurface.get(), Rect{0, 0, scene.screenWidth, scene.screenHeight}, frame.background.get());
}

void chooseRandomBackground(SaverScene& scene) {
  Colour& target = scene.targetColour;
  target.red = drawLevel(scene);
  target.green = drawLevel(scene);
  // Never white: with red and green both full, blue is off without a draw.
  target.blue = target.red == 255 && target.green == 255 ? 0 : drawLevel(scene);
}
