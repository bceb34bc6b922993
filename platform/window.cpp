/*
 * Passes each window operation straight to the WindowHost behind the window, so the scene code is
 * the same on every platform. Nothing is stored or checked on the way: window->host must be set
 * before the first call.
 */
#include "platform/window.h"

const ResourceModule* getWindowInstance(Window* window) { return window->host->moduleInstance(); }

int getSystemMetrics(Window* window, SystemMetric metric) { return window->host->systemMetric(metric); }

Surface* beginPaint(Window* window) { return window->host->beginPaint(); }

void endPaint(Window* window, Surface* paintSurface) { window->host->endPaint(paintSurface); }

void setTimer(Window* window, unsigned id, unsigned milliseconds) { window->host->setTimer(id, milliseconds); }

void killTimer(Window* window, unsigned id) { window->host->killTimer(id); }

void invalidateRect(Window* window, bool erase) { window->host->invalidate(erase); }

void postQuitMessage(Window* window, int exitCode) { window->host->postQuitMessage(exitCode); }

std::int64_t clockTime(Window* window) { return window->host->clockSeconds(); }

SceneVariation sceneVariation(Window* window) { return window->host->sceneVariation(); }

// The host gets the window here as well, and its result is what ScreenSaverProc returns for
// messages it does not answer itself.
LResult DefScreenSaverProc(Window* window, Message message, WParam wParam, LParam lParam) {
  return window->host->defaultProc(window, message, wParam, lParam);
}
