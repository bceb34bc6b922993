// A window host for scene tests: a screen of a given size, a clock the test
// sets, the window's own pixels, and a record of what the scene asked of it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "saver/saver.h"
#include "support/scratch_folder.h"

class SceneHost final : public WindowHost {
 public:
  SceneHost(int width, int height, const ResourceModule* module = programResources())
      : width_(width), height_(height), module_(module), pixels_(createBitmap(width, height)) {
    surface_.selected = pixels_;
  }
  ~SceneHost() override { deleteBitmap(pixels_); }
  SceneHost(const SceneHost&) = delete;
  SceneHost& operator=(const SceneHost&) = delete;

  const ResourceModule* moduleInstance() override { return module_; }
  int systemMetric(SystemMetric metric) override { return metric == SystemMetric::ScreenWidth ? width_ : height_; }
  Surface* beginPaint() override {
    ++paintsBegun;
    return &surface_;
  }
  void endPaint(Surface*) override { ++paintsEnded; }
  void setTimer(unsigned id, unsigned milliseconds) override { timersSet.push_back({id, milliseconds}); }
  void killTimer(unsigned id) override { timersKilled.push_back(id); }
  void invalidate(bool erase) override { invalidations.push_back(erase); }
  void postQuitMessage(int exitCode) override { quitCodes.push_back(exitCode); }
  std::int64_t clockSeconds() override { return clock; }
  SceneVariation sceneVariation() override { return variation; }
  LResult defaultProc(Window*, Message message, WParam, LParam) override {
    defaultMessages.push_back(message);
    return defaultResult;
  }

  Pixel pixel(int x, int y) const { return pixels_->pixels[static_cast<std::size_t>(y) * width_ + x]; }

  std::int64_t clock = 1000;
  SceneVariation variation;
  LResult defaultResult = 77;
  int paintsBegun = 0;
  int paintsEnded = 0;
  std::vector<std::pair<unsigned, unsigned>> timersSet;
  std::vector<unsigned> timersKilled;
  std::vector<bool> invalidations;
  std::vector<int> quitCodes;
  std::vector<Message> defaultMessages;

 private:
  int width_;
  int height_;
  const ResourceModule* module_;
  Bitmap* pixels_;
  Surface surface_;
};

// A saver window on a SceneHost whose settings file holds `settingsText`
// (no file when empty), in a scratch settings folder.
class SaverWindow {
 public:
  explicit SaverWindow(int width = 1024, int height = 768, const std::string& settingsText = "",
                       const ResourceModule* module = programResources())
      : host(width, height, module), guard_("XDG_CONFIG_HOME") {
    setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
    if (!settingsText.empty()) std::ofstream(folder_.file("Tazuneko.ini")) << settingsText;
    ScreenSaverProc(&window, WM_CREATE, 0, 0);
  }
  ~SaverWindow() {
    if (window.userData != nullptr) ScreenSaverProc(&window, WM_DESTROY, 0, 0);
  }
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;

  SaverScene& scene() { return *sceneOf(&window); }
  void paint() { ScreenSaverProc(&window, WM_PAINT, 0, 0); }
  void tick() { ScreenSaverProc(&window, WM_TIMER, kFrameTimer, 0); }
  // One frame of the live loop: a timer tick, then the paint it asks for.
  void frame() {
    tick();
    paint();
  }

  SceneHost host;
  Window window{&host, nullptr};

 private:
  ScratchFolder folder_;
  EnvironmentGuard guard_;
};

// A frame over a bitmap of its own, for calling single steps of a frame.
struct TestFrame {
  explicit TestFrame(int width, int height) {
    frame.frameSurface.reset(createCompatibleSurface(nullptr));
    frame.glyphSurface.reset(createCompatibleSurface(nullptr));
    frame.image.reset(createBitmap(width, height));
    image = frame.image.get();
    selectBitmap(frame.frameSurface.get(), image);
    Brush black{pixelFromRgb(0, 0, 0)};
    fillRect(frame.frameSurface.get(), Rect{0, 0, width, height}, &black);
  }

  Pixel pixel(int x, int y) const { return image->pixels[static_cast<std::size_t>(y) * image->width + x]; }

  Frame frame;
  Bitmap* image = nullptr;
};

constexpr Pixel kWhite = 0xFFFFFFFFu;
constexpr Pixel kBlack = 0xFF000000u;
