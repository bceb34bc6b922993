// Integer scaling of the scene: the scene runs at the logical size of a
// screen (its pixels divided by the scale), and each frame is shown with
// every pixel repeated scale x scale times. The hosts of every window system
// call these two functions: one picks the scale of a monitor, the other
// makes the enlarged copy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster.h"

constexpr int kSmallestScale = 1;
constexpr int kLargestScale = 4;
// The density the scene's art was drawn for.
constexpr double kBaseDpi = 96.0;
// A monitor this many pixels high or more, of unknown density, is taken to
// be a high-density one.
constexpr int kHighDensityHeight = 2000;

// A rectangle of pixels: a monitor's part of the screen, a scene's part of a
// window, or a part of a frame.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// Every pixel of `inner` lies in `outer`.
inline bool containsRect(const PixelRect& outer, const PixelRect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
         outer.y + outer.height >= inner.y + inner.height;
}

// What is known about one monitor's density. Millimetres of 0 (or a dots-per-
// inch of 0) mean that source says nothing.
struct MonitorDensity {
  int widthPixels = 0;
  int heightPixels = 0;
  // The monitor's own physical size (RandR monitors).
  int widthMillimetres = 0;
  int heightMillimetres = 0;
  // The physical size the screen as a whole reports, and its pixels.
  int screenWidthPixels = 0;
  int screenHeightPixels = 0;
  int screenWidthMillimetres = 0;
  int screenHeightMillimetres = 0;
  // The desktop's font density setting (Xft.dpi), 0 when unset.
  double settingDpi = 0;
};

// The scale for a monitor: round(dpi / 96), within 1 to 4, from the first
// plausible of the monitor's physical size, the screen's physical size and
// the density setting; with none of them, 2 for a monitor at least 2000
// pixels high and 1 otherwise.
int automaticScale(const MonitorDensity& density);

// The logical length of `length` screen pixels at `scale`.
constexpr int logicalLength(int length, int scale) { return length / scale; }

// The scale a scene on width x height screen pixels is shown at when `scale`
// is asked for: no larger than either side, so that the scene keeps at least
// one pixel each way.
constexpr int fittingScale(int scale, int width, int height) { return std::max(1, std::min({scale, width, height})); }

// Writes `frame` with every pixel repeated `scale` x `scale` times into the
// destination, whose rows are `destinationStride` pixels apart, from its top
// left. Destination pixels beyond the enlarged frame (at most scale - 1
// columns at the right and rows at the bottom when the destination is no
// multiple of the scale) take `margin`. A frame larger than fits is cut at
// the destination's edges.
void enlargeFrame(const Bitmap& frame, int scale, Pixel margin, Pixel* destination, int destinationWidth,
                  int destinationHeight, std::size_t destinationStride);

// Brings a destination that holds an earlier frame enlarged (as
// enlargeFrame wrote it) up to `frame` enlarged, where `changed` (in the
// frame's pixels) holds every pixel that differs: only those rectangles are
// enlarged, and of each, the box of the pixels that truly differ is
// added to `written` (nothing for a rectangle where none does).
// The margin is left as it is. The enlarged frame must fit the destination.
void enlargeRects(const Bitmap& frame, const std::vector<Rect>& changed, int scale, Pixel* destination,
                  int destinationWidth, int destinationHeight, std::size_t destinationStride,
                  std::vector<PixelRect>& written);

// What enlargeChanges remembers of the frame it enlarged last: a copy of it
// (of the frame's size) and, for each of its blocks, the one colour filling
// it when one does. Most blocks of a frame are plain background, and such a
// block is known to be unchanged from the new frame alone.
struct ShownFrame {
  int width = 0;
  int height = 0;
  // The colour of the margin the destination holds.
  Pixel margin = kPixelOpaque;
  std::vector<Pixel> pixels;
  std::vector<std::uint64_t> blockColours;
};

// Brings a destination that holds `shown` enlarged (as enlargeFrame wrote
// it) up to `frame` enlarged, writing only the blocks of the frame that
// differ from `shown`, and makes `shown` a copy of `frame`. The rectangles
// written are added to `written`, so that only they need to reach the
// screen. With `whole` set (the first frame, or after the screen lost its
// pixels), and whenever the margin's colour or the frame's size changes,
// everything is written, margin included, as one rectangle. The enlarged
// frame must fit the destination.
void enlargeChanges(const Bitmap& frame, ShownFrame& shown, bool whole, int scale, Pixel margin, Pixel* destination,
                    int destinationWidth, int destinationHeight, std::size_t destinationStride,
                    std::vector<PixelRect>& written);

// A monitor as the scene layout sees it: its rectangle of the window the
// scenes are drawn in and what tells its density.
struct MonitorArea {
  PixelRect rect;
  MonitorDensity density;
};

// How the scenes of one window are spread over it.
enum class SceneSpread {
  // A scene on each monitor, in the monitor's rectangle, at its own scale.
  EachMonitor,
  // One scene of the first monitor's logical size, shown at scale 1 in the
  // window: the top left of what full screen would show there.
  Preview,
  // One scene over the whole window at the scale of the monitor it lies on
  // (the first monitor).
  Window,
};

// Where one scene goes: its rectangle of the window, the scale it is shown
// at and the size the scene itself sees.
struct SceneLayout {
  PixelRect rect;
  int scale = 1;
  int sceneWidth = 0;
  int sceneHeight = 0;
  bool operator==(const SceneLayout&) const = default;
};

// The largest scene the window may draw: a longer side or more pixels are
// cut off at the right and bottom.
struct SceneLimits {
  int largestSide = 0;
  std::int64_t largestPixels = 0;
};

// The scenes of a window: `monitors` lists the monitors, the primary one
// first (at least one), `window` is the window's rectangle (for Preview and
// Window), `requestedScale` the scale asked for or 0 for each monitor's own.
// Each scene is as large as fits `limits`, and its scale leaves it at least
// one pixel each way.
std::vector<SceneLayout> layoutScenes(SceneSpread spread, const std::vector<MonitorArea>& monitors,
                                      const PixelRect& window, int requestedScale, const SceneLimits& limits);
