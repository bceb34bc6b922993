// The off-screen window that the headless modes run the saver window
// procedure in: a screen of the chosen size, a simulated clock, and the
// window's own pixels where each paint's copy lands.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/offscreen/headless.h"
#include "platform/raster.h"
#include "platform/window.h"

class OffscreenWindowHost final : public WindowHost {
 public:
  OffscreenWindowHost(const RenderOptions& options, std::int64_t startClock);
  OffscreenWindowHost(const OffscreenWindowHost&) = delete;
  OffscreenWindowHost& operator=(const OffscreenWindowHost&) = delete;
  ~OffscreenWindowHost() override;

  const ResourceModule* moduleInstance() override;
  int systemMetric(SystemMetric metric) override;
  Surface* beginPaint() override { return &paintSurface_; }
  void endPaint(Surface*) override { ++paints_; }
  void setTimer(unsigned, unsigned) override {}
  void killTimer(unsigned) override {}
  void invalidate(bool) override {}
  void postQuitMessage(int) override {}
  // The clock moves on by one second every framesPerSecond paints.
  std::int64_t clockSeconds() override { return startClock_ + paints_ / options_.framesPerSecond; }
  LResult defaultProc(Window*, Message, WParam, LParam) override { return 0; }

  const Bitmap& pixels() const { return *pixels_; }
  std::int64_t clockOfLastPaint() const { return startClock_ + (paints_ - 1) / options_.framesPerSecond; }

 private:
  RenderOptions options_;
  std::int64_t startClock_;
  Bitmap* pixels_;
  Surface paintSurface_;
  long paints_ = 0;
};

// Called after every paint with the frame's number (from 0); returning
// false ends the run early.
using AfterPaint = std::function<bool(long frame, const OffscreenWindowHost& host, Window& window)>;

// Runs `procedure` in an off-screen window through creation, options.frames
// paints with a timer tick before each but the first, and destruction. The
// clock starts at options.clock when given, else at the current time.
// Returns false when `afterPaint` ended the run.
bool runOffscreenWindow(const RenderOptions& options, WindowProc procedure, const AfterPaint& afterPaint);
