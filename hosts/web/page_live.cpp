#include "hosts/web/page_live.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "hosts/live/live_saver.h"
#include "hosts/web/page_canvas.h"
#include "hosts/web/page_settings.h"
#include "platform/frame_scale.h"
#include "platform/raster.h"
#include "platform/resources.h"
#include "saver/saver.h"
#include "saver/scene_limits.h"

// The page's script keeps the timers and the repaint requests; these are
// the calls into it.
// The bodies of these calls are the page's script, not C++: they keep their own layout.
// clang-format off
EM_JS(void, pageScriptSetTimer, (unsigned id, unsigned milliseconds), { tazunekoPage.setTimer(id, milliseconds); });
EM_JS(void, pageScriptKillTimer, (unsigned id), { tazunekoPage.killTimer(id); });
EM_JS(void, pageScriptRequestPaint, (), { tazunekoPage.requestPaint(); });
// clang-format on

namespace {

// The buffer frames are shown from, of the canvas's device size, and what
// it holds; a scene started anew at the same size paints it whole again.
struct PageBuffer {
  BitmapHandle bitmap;
  ShownFrame shown;
};
PageBuffer buffer;

// One scene's timers and repaints on the page's event loop, its frames on
// the canvas.
class PageScenePort final : public ScenePort {
 public:
  void setTimer(unsigned id, unsigned milliseconds) override {
    if (stopped_) return;
    timers_.insert(id);
    pageScriptSetTimer(id, milliseconds);
  }
  void killTimer(unsigned id) override {
    timers_.erase(id);
    pageScriptKillTimer(id);
  }
  void invalidate(bool erase) override {
    if (stopped_) return;
    erasePending_ = erasePending_ || erase;
    pageScriptRequestPaint();
  }
  bool takeErase() override { return std::exchange(erasePending_, false); }
  void stop() override {
    stopped_ = true;
    for (unsigned id : timers_) pageScriptKillTimer(id);
    timers_.clear();
  }
  SceneBuffer takeBuffer(int width, int height) override {
    if (buffer.bitmap == nullptr || buffer.bitmap->width != width || buffer.bitmap->height != height) {
      buffer.bitmap.reset(createBitmap(width, height));
      buffer.shown = {};
    }
    return {buffer.bitmap.get(), &buffer.shown};
  }
  void present(const Bitmap& frame, const std::vector<PixelRect>& changed) override { showOnCanvas(frame, changed); }

 private:
  std::set<unsigned> timers_;
  bool erasePending_ = false;
  bool stopped_ = false;
};

// The page never quits: a saver that ends is followed by a windowed one.
// An end the rules ask for is carried out once the input that asked for it
// has been handled.
class PageSaverLoop final : public SaverLoop {
 public:
  void requestEnd() override { endRequested = true; }
  void quit(int) override {}
  bool endRequested = false;
};

struct PageSaver {
  explicit PageSaver(bool fullScreen)
      : saver(loop, ScreenSaverProc, programResources(), fullScreen),
        window(saver, [](LiveScene&) { return std::make_unique<PageScenePort>(); }) {}
  PageSaverLoop loop;
  LiveSaver saver;
  // Last, so that its scenes end before the saver they belong to.
  LiveWindow window;
};
std::unique_ptr<PageSaver> live;

// The canvas is one monitor: the browser says how many device pixels stand
// for a page pixel, the density the native hosts read from the desktop.
std::vector<SceneLayout> pageLayouts(int cssWidth, int cssHeight, double devicePixelRatio) {
  const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  MonitorArea monitor;
  monitor.rect.width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
  monitor.rect.height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
  monitor.density.widthPixels = monitor.rect.width;
  monitor.density.heightPixels = monitor.rect.height;
  monitor.density.settingDpi = kBaseDpi * ratio;
  return layoutScenes(SceneSpread::Window, {monitor}, monitor.rect, 0, SceneLimits{kMaxSceneSide, kMaxScenePixels});
}

// Ends the saver that runs, the way a saver ends: no message but
// WM_DESTROY reaches its scene from now on.
void endLive() {
  if (!live) return;
  if (live->saver.beginEnd()) live->window.endScenes(false);
  live.reset();
}

bool startLive(bool fullScreen, int cssWidth, int cssHeight, double devicePixelRatio) {
  endLive();
  loadStoredSettings();
  live = std::make_unique<PageSaver>(fullScreen);
  // The page is full screen already when its saver starts.
  if (fullScreen) pointerWindowShown(live->window.pointer());
  live->window.applyLayouts(pageLayouts(cssWidth, cssHeight, devicePixelRatio));
  return !live->window.scenes().empty();
}

LResult deliverToScene(Message message, WParam wParam, LParam lParam) {
  if (!live || live->window.scenes().empty()) return 0;
  return live->window.scenes().front()->deliver(message, wParam, lParam);
}

// The size of the canvas, for the windowed saver that follows a full-screen
// one.
struct CanvasSize {
  int cssWidth = 1;
  int cssHeight = 1;
  double devicePixelRatio = 1;
};
CanvasSize canvasSize;

bool fullScreenRunning() { return live && live->saver.fullScreen(); }

void endFullScreen() { startLive(false, canvasSize.cssWidth, canvasSize.cssHeight, canvasSize.devicePixelRatio); }

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE bool pageStartScene(int cssWidth, int cssHeight, double devicePixelRatio) {
  canvasSize = {cssWidth, cssHeight, devicePixelRatio};
  return startLive(false, cssWidth, cssHeight, devicePixelRatio);
}

EMSCRIPTEN_KEEPALIVE void pageResize(int cssWidth, int cssHeight, double devicePixelRatio) {
  canvasSize = {cssWidth, cssHeight, devicePixelRatio};
  if (!live) return;
  // A scene started at the new size reads the settings as a new saver does.
  loadStoredSettings();
  const bool changed = live->window.applyLayouts(pageLayouts(cssWidth, cssHeight, devicePixelRatio));
  // A full-screen canvas of a new size may lie elsewhere under the pointer:
  // its slack is measured anew from the first position after.
  if (changed && live->saver.fullScreen()) {
    PointerRule& pointer = live->window.pointer();
    pointerWindowPlaced(pointer);
    pointerWindowAnswered(pointer);
    pointerWindowShown(pointer);
  }
}

EMSCRIPTEN_KEEPALIVE void pageStopScene() { endLive(); }

EMSCRIPTEN_KEEPALIVE void pageTimerFired(unsigned id) { deliverToScene(WM_TIMER, id, 0); }

EMSCRIPTEN_KEEPALIVE void pagePaint() { deliverToScene(WM_PAINT, 0, 0); }

EMSCRIPTEN_KEEPALIVE bool pageSaverBegin(int cssWidth, int cssHeight, double devicePixelRatio) {
  canvasSize = {cssWidth, cssHeight, devicePixelRatio};
  return startLive(true, cssWidth, cssHeight, devicePixelRatio);
}

EMSCRIPTEN_KEEPALIVE bool pageSaverInput(int kind, int x, int y) {
  if (!fullScreenRunning()) return false;
  switch (kind) {
    case 0:
      live->window.deliverInput(WM_KEYDOWN, 0, 0);
      break;
    case 1:
      live->window.deliverInput(WM_LBUTTONDOWN, 0, pointerLParam(x, y));
      break;
    case 2:
      live->window.pointerAt(x, y);
      break;
    default:
      live->window.deliverInput(WM_MOUSEWHEEL, 0, pointerLParam(x, y));
      break;
  }
  if (!live->loop.endRequested) return false;
  endFullScreen();
  return true;
}

EMSCRIPTEN_KEEPALIVE void pageSaverLeave() {
  if (fullScreenRunning()) endFullScreen();
}
}
