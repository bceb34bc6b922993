#include "hosts/web/page_host.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "hosts/offscreen/simulated_screen.h"
#include "hosts/web/page_settings.h"
#include "hosts/web/page_text.h"
#include "platform/frame_scale.h"
#include "platform/raster.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "saver/saver.h"
#include "saver/scene_limits.h"

// The page's script keeps the timers, the repaint requests and the canvas;
// these are the calls into it.
EM_JS(void, pageScriptSetTimer, (unsigned id, unsigned milliseconds), { tazunekoPage.setTimer(id, milliseconds); });
EM_JS(void, pageScriptKillTimer, (unsigned id), { tazunekoPage.killTimer(id); });
EM_JS(void, pageScriptRequestPaint, (), { tazunekoPage.requestPaint(); });
EM_JS(void, pageScriptShowFrame, (const Pixel* pixels, int width, int height, const PixelRect* rects, int count),
      { tazunekoPage.showFrame(HEAPU8, pixels, width, height, HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * count)); });

namespace {

// What the canvas shows, in device pixels: the enlarged frame in the
// canvas's byte order (red, green, blue, alpha), and what enlargeChanges
// keeps to find the blocks that the next frame changes.
struct CanvasPixels {
  int width = 0;
  int height = 0;
  Pixel margin = kPixelOpaque;
  std::vector<Pixel> pixels;
  ShownFrame shown;
  std::vector<PixelRect> written;
};
CanvasPixels canvas;

// Turns pixels of 0xFFRRGGBB, which lie in memory as blue, green, red and
// alpha, into the canvas's order of red, green, blue and alpha.
void toCanvasOrder(const PixelRect& rect) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    Pixel* row = canvas.pixels.data() + static_cast<std::size_t>(y) * canvas.width;
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const Pixel pixel = row[x];
      row[x] = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
    }
  }
}

// Shows `frame` enlarged `scale` times on a canvas of width x height device
// pixels. Only the blocks that changed since the last frame are converted
// and handed to the canvas: most of a frame is plain background that stays.
void showFrame(const Bitmap& frame, int scale, Pixel margin, int width, int height, bool fresh) {
  const bool whole = fresh || width != canvas.width || height != canvas.height || margin != canvas.margin;
  if (whole) {
    canvas.width = width;
    canvas.height = height;
    canvas.margin = margin;
    canvas.pixels.assign(static_cast<std::size_t>(width) * height, kPixelOpaque);
  }
  canvas.written.clear();
  enlargeChanges(frame, canvas.shown, whole, scale, margin, canvas.pixels.data(), width, height,
                 static_cast<std::size_t>(width), canvas.written);
  for (const PixelRect& rect : canvas.written) toCanvasOrder(rect);
  pageScriptShowFrame(canvas.pixels.data(), width, height, canvas.written.data(),
                      static_cast<int>(canvas.written.size()));
}

// A live scene on the page's canvas: the scene at the canvas's device size
// divided by the scale, each frame enlarged onto the canvas, the timers and
// repaints on the page's event loop and the calendar clock.
class PageWindowHost final : public WindowHost {
 public:
  PageWindowHost(int deviceWidth, int deviceHeight, int scale)
      : deviceWidth_(deviceWidth),
        deviceHeight_(deviceHeight),
        scale_(scale),
        frame_(createBitmap(logicalLength(deviceWidth, scale), logicalLength(deviceHeight, scale))) {
    if (frame_ != nullptr) {
      std::fill(frame_->pixels, frame_->pixels + static_cast<std::size_t>(frame_->width) * frame_->height,
                kPixelOpaque);
    }
    surface_.selected = frame_.get();
  }

  bool usable() const { return frame_ != nullptr; }

  const ResourceModule* moduleInstance() override { return programResources(); }
  int systemMetric(SystemMetric metric) override {
    return logicalLength(metric == SystemMetric::ScreenWidth ? deviceWidth_ : deviceHeight_, scale_);
  }
  Surface* beginPaint() override { return &surface_; }
  void endPaint(Surface*) override {
    showFrame(*frame_, scale_, surface_.backgroundColour, deviceWidth_, deviceHeight_, !shownOnce_);
    shownOnce_ = true;
  }
  void setTimer(unsigned id, unsigned milliseconds) override { pageScriptSetTimer(id, milliseconds); }
  void killTimer(unsigned id) override { pageScriptKillTimer(id); }
  void invalidate(bool) override { pageScriptRequestPaint(); }
  void postQuitMessage(int) override {}
  std::int64_t clockSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  // The page ends its saver mode itself (page_saver.cpp); the scene's window
  // has nothing more to do with a message.
  LResult defaultProc(Window*, Message, WParam, LParam) override { return 0; }

 private:
  int deviceWidth_;
  int deviceHeight_;
  int scale_;
  BitmapHandle frame_;
  Surface surface_;
  bool shownOnce_ = false;
};

struct LiveScene {
  PageWindowHost host;
  Window window;
  LiveScene(int width, int height, int scale) : host(width, height, scale), window{&host, nullptr} {}
};
std::unique_ptr<LiveScene> live;

// The off-screen window of a reproducible frame: the headless host's
// simulated screen and clock, its pixels in memory.
class PageRenderHost final : public SimulatedScreenHost {
 public:
  PageRenderHost(const RenderOptions& options, std::int64_t startClock)
      : SimulatedScreenHost(options, startClock), screen_(createBitmap(options.width, options.height)) {
    if (screen_ != nullptr) showOn(screen_.get());
  }
  bool usable() const { return screen_ != nullptr; }
  const ResourceModule* moduleInstance() override { return programResources(); }

 private:
  BitmapHandle screen_;
};

// A frame this far into a run is more than a page should compute before it
// answers.
constexpr long kLatestRenderedFrame = 100000;

std::string renderError;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE bool pageStartScene(int cssWidth, int cssHeight, double devicePixelRatio) {
  pageStopScene();
  const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
  const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
  // The browser says how many device pixels stand for a page pixel; that is
  // the density the native hosts read from the desktop's setting.
  MonitorDensity density;
  density.widthPixels = width;
  density.heightPixels = height;
  density.settingDpi = kBaseDpi * ratio;
  const int scale = fittingScale(automaticScale(density), width, height);
  const std::int64_t logicalPixels =
      static_cast<std::int64_t>(logicalLength(width, scale)) * logicalLength(height, scale);
  if (logicalLength(width, scale) > kMaxSceneSide || logicalLength(height, scale) > kMaxSceneSide ||
      logicalPixels > kMaxScenePixels) {
    return false;
  }
  loadStoredSettings();
  live = std::make_unique<LiveScene>(width, height, scale);
  if (!live->host.usable()) {
    live.reset();
    return false;
  }
  ScreenSaverProc(&live->window, WM_CREATE, 0, 0);
  // The window is shown at once: the first frame needs no timer.
  ScreenSaverProc(&live->window, WM_PAINT, 0, 0);
  return true;
}

EMSCRIPTEN_KEEPALIVE void pageStopScene() {
  if (!live) return;
  ScreenSaverProc(&live->window, WM_DESTROY, 0, 0);
  live.reset();
}

EMSCRIPTEN_KEEPALIVE void pageTimerFired(unsigned id) {
  if (live) ScreenSaverProc(&live->window, WM_TIMER, id, 0);
}

EMSCRIPTEN_KEEPALIVE void pagePaint() {
  if (live) ScreenSaverProc(&live->window, WM_PAINT, 0, 0);
}

EMSCRIPTEN_KEEPALIVE const char* pageRenderFrame(const char* frame, const char* clock, const char* size) {
  pageStopScene();
  // The request is read as the command line reads --render, --clock and
  // --size, so that a link means what the same words mean to the program.
  std::vector<std::string> arguments = {"--render", frame};
  if (clock[0] != '\0') arguments.insert(arguments.end(), {"--clock", clock});
  if (size[0] != '\0') arguments.insert(arguments.end(), {"--size", size});
  Invocation invocation = parseCommandLine(arguments, nullptr);
  if (invocation.mode == Mode::Error) {
    renderError = "The address's frame, clock or size cannot be drawn: " + invocation.error;
    return renderError.c_str();
  }
  if (invocation.render.frames > kLatestRenderedFrame) {
    renderError = "frame " + std::string(frame) + " is too far: a page draws frames up to " +
                  std::to_string(kLatestRenderedFrame);
    return renderError.c_str();
  }
  // Frame N is the last of a run of N + 1 frames, numbered from 0.
  RenderOptions options = invocation.render;
  options.frames += 1;
  loadStoredSettings();
  PageRenderHost host(options, startClockOf(options));
  if (!host.usable()) {
    renderError = "there is not enough memory for a frame of " + std::string(size);
    return renderError.c_str();
  }
  runSimulatedScreen(host, ScreenSaverProc, [&](long number, Window&) {
    // Only the last frame's texts are the ones on the canvas.
    if (number + 1 < options.frames) forgetTextBoxes();
    return true;
  });
  showFrame(*host.pixels(), 1, kPixelOpaque, options.width, options.height, true);
  renderError.clear();
  return renderError.c_str();
}
}
