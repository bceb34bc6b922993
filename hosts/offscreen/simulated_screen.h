// A screen that exists only in memory, shared by the Linux headless modes
// and the Windows build's frame render: the window operations of a window
// that fills it, a clock that moves on with the paints, and the run of the
// saver window procedure through creation, paints and destruction. The
// hosts differ only in where the pixels live and where the resources come
// from, so each derives from this and supplies those two.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "platform/frame_scale.h"
#include "platform/raster.h"
#include "platform/window.h"
#include "saver/scene.h"

// The screen's size and scale, and its clock.
struct SimulatedScreen {
  int width = 1024;
  int height = 768;
  // The scene runs at width / scale x height / scale and each frame is shown
  // enlarged scale times.
  int scale = 1;
  bool clockGiven = false;
  std::int64_t clock = 0;
  int framesPerSecond = 11;
};

class SimulatedScreenHost : public WindowHost {
 public:
  SimulatedScreenHost(const SimulatedScreenHost&) = delete;
  SimulatedScreenHost& operator=(const SimulatedScreenHost&) = delete;

  // The scene sees the screen's logical size.
  int systemMetric(SystemMetric metric) override {
    return logicalLength(metric == SystemMetric::ScreenWidth ? simulated_.width : simulated_.height, simulated_.scale);
  }
  Surface* beginPaint() override { return &paintSurface_; }
  // Above scale 1 the logical frame is enlarged onto the screen: only what
  // the paint changed while the margin keeps its colour, else the whole
  // frame. Either way the screen's own list of changes names what was
  // written, as it does for the paints that land on it at scale 1.
  void endPaint(Surface*) override {
    if (frame_ != nullptr && screen_ != nullptr) {
      const Pixel margin = paintSurface_.backgroundColour;
      const std::vector<Rect> changed = takeChangedRects(*frame_);
      const std::size_t stride = static_cast<std::size_t>(screen_->width);
      if (enlarged_ && margin == enlargedMargin_) {
        std::vector<PixelRect> written;
        enlargeRects(*frame_, changed, simulated_.scale, screen_->pixels, screen_->width, screen_->height, stride,
                     written);
        for (const PixelRect& rect : written) {
          markBitmapWritten(*screen_, {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height});
        }
      } else {
        enlargeFrame(*frame_, simulated_.scale, margin, screen_->pixels, screen_->width, screen_->height, stride);
        markBitmapWritten(*screen_, {0, 0, screen_->width, screen_->height});
        enlarged_ = true;
        enlargedMargin_ = margin;
      }
    }
    ++paints_;
  }
  void setTimer(unsigned, unsigned) override {}
  void killTimer(unsigned) override {}
  void invalidate(bool) override {}
  void postQuitMessage(int) override {}
  // The clock moves on by one second every framesPerSecond paints.
  std::int64_t clockSeconds() override { return startClock_ + paints_ / simulated_.framesPerSecond; }
  LResult defaultProc(Window*, Message, WParam, LParam) override { return 0; }

  // The screen's pixels, where each paint's copy lands (enlarged when the
  // scale is above 1); null when the host could not make them.
  const Bitmap* pixels() const { return screen_; }
  std::int64_t clockOfLastPaint() const { return startClock_ + (paints_ - 1) / simulated_.framesPerSecond; }

 protected:
  SimulatedScreenHost(const SimulatedScreen& screen, std::int64_t startClock)
      : simulated_(screen), startClock_(startClock) {}
  ~SimulatedScreenHost() override = default;

  // Makes `screen` the window's pixels, opaque black to start with, as a
  // freshly shown window is before its first paint. Above scale 1 the paints
  // go to a logical frame of the host's own, enlarged onto `screen` after
  // each paint.
  void showOn(Bitmap* screen) {
    std::fill(screen->pixels, screen->pixels + static_cast<std::size_t>(screen->width) * screen->height, kPixelOpaque);
    screen_ = screen;
    if (simulated_.scale > 1) {
      frame_.reset(createBitmap(logicalLength(screen->width, simulated_.scale),
                                logicalLength(screen->height, simulated_.scale)));
      if (frame_ != nullptr) {
        std::fill(frame_->pixels, frame_->pixels + static_cast<std::size_t>(frame_->width) * frame_->height,
                  kPixelOpaque);
      }
    }
    paintSurface_.selected = simulated_.scale > 1 ? frame_.get() : screen;
  }

 private:
  SimulatedScreen simulated_;
  std::int64_t startClock_;
  Surface paintSurface_;
  Bitmap* screen_ = nullptr;
  BitmapHandle frame_;
  // Whether the screen holds an enlarged frame, and the colour of its margin.
  bool enlarged_ = false;
  Pixel enlargedMargin_ = kPixelOpaque;
  long paints_ = 0;
};

// The clock a run starts at: screen.clock when given, else the current time.
inline std::int64_t startClockOf(const SimulatedScreen& screen) {
  return screen.clockGiven ? screen.clock : static_cast<std::int64_t>(std::time(nullptr));
}

// Runs `procedure` in a window filling the host's screen through creation,
// `frames` paints with a timer tick before each but the first, and
// destruction. `afterPaint` is called after every paint with the frame's
// number (from 0); returning false ends the run early, and then so does this.
inline bool runSimulatedScreen(SimulatedScreenHost& host, long frames, WindowProc procedure,
                               const std::function<bool(long frame, Window& window)>& afterPaint) {
  Window window{&host, nullptr};
  procedure(&window, WM_CREATE, 0, 0);
  bool finished = true;
  for (long frame = 0; frame < frames && finished; ++frame) {
    if (frame > 0) procedure(&window, WM_TIMER, kFrameTimer, 0);
    procedure(&window, WM_PAINT, 0, 0);
    finished = afterPaint(frame, window);
  }
  procedure(&window, WM_DESTROY, 0, 0);
  return finished;
}
