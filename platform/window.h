// The window operations a saver window procedure calls. A host (headless,
// X11 or Windows) implements WindowHost for each window it makes; the free
// functions below are what the scene calls, one per operation it needs.
#pragma once

#include <cstdint>

#include "platform/messages.h"
#include "platform/raster.h"
#include "platform/resources.h"

struct Window;

// Indices for getSystemMetrics.
enum class SystemMetric { ScreenWidth, ScreenHeight };

// What sets the scene of one monitor apart from the scenes of the others,
// so that monitors of the same size do not show the same frames in step:
// a number added to the clock's seconds when the generator is seeded, and
// how many pictures further on the order of pictures in turn starts. Both
// are 0 for the first monitor, and so for the only one.
struct SceneVariation {
  std::uint32_t seedOffset = 0;
  std::int32_t firstInOrder = 0;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual const ResourceModule* moduleInstance() = 0;
  virtual int systemMetric(SystemMetric metric) = 0;
  // The window's own surface for one paint; valid until endPaint.
  virtual Surface* beginPaint() = 0;
  // Ends the paint and shows what the paint surface now holds.
  virtual void endPaint(Surface* paintSurface) = 0;
  // Starts timer `id`, or restarts its period from now when it runs already.
  virtual void setTimer(unsigned id, unsigned milliseconds) = 0;
  virtual void killTimer(unsigned id) = 0;
  // Asks for a repaint of the whole window.
  virtual void invalidate(bool erase) = 0;
  virtual void postQuitMessage(int exitCode) = 0;
  // The calendar time in whole seconds, as the scene's clock.
  virtual std::int64_t clockSeconds() = 0;
  virtual SceneVariation sceneVariation() { return {}; }
  // The framework's default handling of a saver window message, including
  // the rules that end the saver.
  virtual LResult defaultProc(Window* window, Message message, WParam wParam, LParam lParam) = 0;
};

struct Window {
  WindowHost* host = nullptr;
  // Per-window storage of the window procedure (the saver keeps its scene here).
  void* userData = nullptr;
};

using WindowProc = LResult (*)(Window* window, Message message, WParam wParam, LParam lParam);

const ResourceModule* getWindowInstance(Window* window);
int getSystemMetrics(Window* window, SystemMetric metric);
Surface* beginPaint(Window* window);
void endPaint(Window* window, Surface* paintSurface);
void setTimer(Window* window, unsigned id, unsigned milliseconds);
void killTimer(Window* window, unsigned id);
void invalidateRect(Window* window, bool erase);
void postQuitMessage(Window* window, int exitCode);
std::int64_t clockTime(Window* window);
SceneVariation sceneVariation(Window* window);
LResult DefScreenSaverProc(Window* window, Message message, WParam wParam, LParam lParam);
