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
LResult DefScreenSaverProc(Window* window, Message message, WParam wParam, LParam lParam);
