// The saver window procedure and the frame loop: the scene is built at
// creation, every paint composes exactly one frame off screen and copies it
// to the window, the timer asks for the next paint and moves the wobble.
#include "config/named_colours.h"
#include "config/run_overrides.h"
#include "saver/saver.h"

namespace {

Frame beginFrame(Window* window, SaverScene& scene) {
  Frame frame;
  frame.paintSurface = beginPaint(window);
  frame.glyphSurface.reset(createCompatibleSurface(frame.paintSurface));
  frame.frameSurface.reset(createCompatibleSurface(frame.paintSurface));
  // Text on the frame is white; text never paints a background of its own,
  // so it lies over whatever is beneath it.
  setTextColour(frame.frameSurface.get(), colourRef(255, 255, 255));
  frame.image.reset(createCompatibleBitmap(frame.paintSurface, scene.screenWidth, scene.screenHeight));
  selectBitmap(frame.frameSurface.get(), frame.image.get());
  return frame;
}

// The frame's own objects go first, in the order they have always gone, and
// then the window's paint surface goes back.
void endFrame(Window* window, Frame& frame) {
  frame.glyphSurface.reset();
  frame.frameSurface.reset();
  frame.image.reset();
  frame.background.reset();
  endPaint(window, frame.paintSurface);
}

}  // namespace

SaverScene* sceneOf(Window* window) { return static_cast<SaverScene*>(window->userData); }

void createScene(Window* window, SaverScene& scene) {
  scene.settings = withRunOverrides(readSettings());
  const Colour& stored = scene.settings.background;
  scene.currentColour = stored;
  scene.targetColour = stored;
  scene.randomColour = isRandomBackground(stored);
  scene.nextInOrder = sceneVariation(window).firstInOrder % kEmojiCount;
  scene.currentEmoji = -1;
  scene.phase = ShowPhase::Gathering;
  scene.holdFrames = 0;
  scene.captionY = 0;
  scene.captionX = 0;
  scene.bobOffset = 0;
  scene.bobStep = -2;
  scene.moduleInstance = getWindowInstance(window);
  resetTilesAndGlyphs(scene);
  scene.screenWidth = getSystemMetrics(window, SystemMetric::ScreenWidth);
  scene.screenHeight = getSystemMetrics(window, SystemMetric::ScreenHeight);
  scene.tileWidth = kTileSize;
  scene.tileHeight = kTileSize;
  loadGlyphSet(scene);
  // The generator has not been seeded yet: the tiles start from its initial
  // state, at the same places in every run on a screen of the same size.
  placeTiles(scene);
  assignGlyphs(scene);
}

void createPictureScene(SaverScene& scene, const ResourceModule* module) {
  resetTilesAndGlyphs(scene);
  scene.moduleInstance = module;
  scene.tileWidth = kTileSize;
  scene.tileHeight = kTileSize;
  loadGlyphSet(scene);
  assignGlyphs(scene);
}

void paintFrame(Window* window, SaverScene& scene) {
  crtSrand(scene.random, static_cast<std::uint32_t>(clockTime(window)) + sceneVariation(window).seedOffset);
  Frame frame = beginFrame(window, scene);
  setTimer(window, kFrameTimer, kFramePeriodMs);
  paintBackground(scene, frame);
  runBorder(scene, frame);
  stepShowCycle(scene, frame);
  bitBlt(frame.paintSurface, 0, 0, scene.screenWidth, scene.screenHeight, frame.frameSurface.get(), 0, 0,
         RasterOp::SourceCopy);
  endFrame(window, frame);
}

void timerTick(Window* window, SaverScene& scene) {
  invalidateRect(window, true);
  scene.bobOffset += scene.bobStep;
  // The offset reaches -8 and 6 before the direction turns.
  if (scene.bobOffset < -6 || scene.bobOffset > 4) scene.bobStep = -scene.bobStep;
}

void destroyScene(Window* window, SaverScene& scene) {
  releaseGlyphSet(scene);
  killTimer(window, kFrameTimer);
  postQuitMessage(window, 0);
}

LResult ScreenSaverProc(Window* window, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* scene = new SaverScene{};
      window->userData = scene;
      createScene(window, *scene);
      break;
    }
    case WM_PAINT:
      if (SaverScene* scene = sceneOf(window)) paintFrame(window, *scene);
      break;
    case WM_TIMER:
      if (SaverScene* scene = sceneOf(window)) timerTick(window, *scene);
      break;
    case WM_ERASEBKGND:
      // The frame covers the whole window; erasing would only flicker.
      return 1;
    case WM_DESTROY:
      if (SaverScene* scene = sceneOf(window)) {
        destroyScene(window, *scene);
        delete scene;
        window->userData = nullptr;
      }
      return 0;
    default:
      break;
  }
  return DefScreenSaverProc(window, message, wParam, lParam);
}
