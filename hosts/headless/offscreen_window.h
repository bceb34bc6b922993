// The off-screen window that the headless modes, the benchmarks and the soak
// run the saver window procedure in: a screen of the chosen size, a
// simulated clock, the program's own resources, and the window's own pixels
// where each paint's copy lands. The host needs no Qt; running it with
// runOffscreenWindow does.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/offscreen/simulated_screen.h"
#include "platform/raster.h"
#include "platform/resources.h"
#include "platform/window.h"

class OffscreenWindowHost final : public SimulatedScreenHost {
 public:
  OffscreenWindowHost(const SimulatedScreen& screen, std::int64_t startClock)
      : SimulatedScreenHost(screen, startClock), screen_(createBitmap(screen.width, screen.height)) {
    showOn(screen_);
  }
  ~OffscreenWindowHost() override { deleteBitmap(screen_); }

  const ResourceModule* moduleInstance() override { return programResources(); }

  // The rectangles of the screen that the paints since the last call wrote.
  std::vector<Rect> takeScreenChanges() { return takeChangedRects(*screen_); }

 private:
  Bitmap* screen_;
};

// Called after every paint with the frame's number (from 0); returning
// false ends the run early.
using AfterPaint = std::function<bool(long frame, OffscreenWindowHost& host, Window& window)>;

// Runs `procedure` in an off-screen window as runSimulatedScreen does. The
// clock starts at screen.clock when given, else at the current time.
// Returns false when `afterPaint` ended the run.
bool runOffscreenWindow(const SimulatedScreen& screen, long frames, WindowProc procedure, const AfterPaint& afterPaint);
