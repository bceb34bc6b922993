// The X11 side of the live host: the connection, what a window looks like
// to it, and the one copy of each frame onto a window.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <xcb/render.h>
#include <xcb/xcb.h>

#include "hosts/live/live_saver.h"
#include "platform/frame_scale.h"
#include "platform/raster.h"

// A reply of the server, freed with the memory it came in.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeReply>;
template <typename Reply>
XcbReply<Reply> owned(Reply* reply) {
  return XcbReply<Reply>(reply);
}

// A connection to the display named by $DISPLAY and its default screen,
// closed with its owner.
struct XDisplay {
  XDisplay() = default;
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  // Whether the server lists RandR 1.5 monitors, and the number of RandR's
  // first event.
  bool hasMonitors = false;
  std::uint8_t randrFirstEvent = 0;
};

// Opens $DISPLAY into a display not yet open. On failure returns false and
// `error` says why in one line.
bool openDisplay(XDisplay& display, std::string& error);

// The size, depth and visual of a window, or false when there is no such
// window.
struct WindowShape {
  int width = 0;
  int height = 0;
  std::uint8_t depth = 0;
  xcb_visualid_t visual = 0;
};
bool queryWindowShape(const XDisplay& display, xcb_window_t window, WindowShape& shape);

// True when pixels of a window of this depth and visual are stored exactly
// like our bitmaps: 32 bits each, red, green and blue in the low three bytes
// in the host's byte order.
bool takesBitmapPixels(const XDisplay& display, std::uint8_t depth, xcb_visualid_t visual);

// The screen's monitors as RandR 1.5 lists them, or the whole screen as one
// when it lists none. The primary one (else the first) comes first.
std::vector<MonitorArea> queryMonitors(const XDisplay& display);

// The monitor holding the point (x, y) of the root window, else the first.
MonitorArea monitorAt(const std::vector<MonitorArea>& monitors, int x, int y);

// Asks for the events that tell of monitors added, removed or resized.
void watchMonitors(const XDisplay& display);

// True when `event` says the screen's monitors may have changed.
bool isMonitorChange(const XDisplay& display, const xcb_generic_event_t* event);

// Where (x, y) of `window` lies on the root window.
bool rootPosition(const XDisplay& display, xcb_window_t window, int x, int y, int& rootX, int& rootY);

// The atom of `name`, made when the server does not know it yet.
xcb_atom_t internAtom(const XDisplay& display, const char* name);

// The window _NET_ACTIVE_WINDOW names on the root window, or 0.
xcb_window_t activeWindow(const XDisplay& display);

// Where a presenter puts its frames: a window (or another drawable), the
// graphics context that copies to it, its depth and visual, and the top
// left of the frames on it.
struct PresentTarget {
  xcb_drawable_t drawable = 0;
  xcb_gcontext_t gc = 0;
  std::uint8_t depth = 0;
  xcb_visualid_t visual = 0;
  int x = 0;
  int y = 0;
};

// The server enlarges a frame by `scale` exactly, each pixel into a block of
// one colour: the RENDER transform that samples the frame at 1/scale of the
// window's pixel centres lands inside the right frame pixel everywhere only
// where 1/scale is exact in its 16.16 fixed point, at scales 2 and 4.
constexpr bool serverEnlargesExactly(int scale) { return scale == 2 || scale == 4; }

// The RENDER transform of a frame picture that the server enlarges by
// `scale`: a window pixel (x, y) shows the frame's pixel (x / scale,
// y / scale).
xcb_render_transform_t shrinkingTransform(int scale);

// Keeps a pixel buffer the size of a window (or of one monitor's part of
// it) and puts it onto its target: through a shared memory segment when the
// server offers MIT-SHM to this client, else as one ordinary image, split
// into row bands only when the image is larger than the server's largest
// request. Where the server has RENDER with transforms, MIT-SHM and a
// picture format for the target's 24-bit pixels, the buffer can instead
// hold a frame of the scene's logical size, which the server enlarges onto
// the target from a pixmap: one over the shared segment itself where the
// server offers shared pixmaps, else one the changed rectangles are copied
// into.
class FramePresenter {
 public:
  FramePresenter(const XDisplay& display, const PresentTarget& target);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  // True while the server can enlarge this presenter's frames by `scale`.
  bool enlarges(int scale) const { return frameFormat_ != 0 && serverEnlargesExactly(scale); }
  // The buffer for a frame of width x height, ready to be written: the
  // server has finished reading the previous frame from it. `shown` is what
  // it holds. With `scale` above 1 the buffer holds a logical frame that the
  // server enlarges `scale` times (presentEnlarged); where the server's
  // objects for that cannot be made, the presenter stops enlarging for good
  // and gives no buffer this once.
  SceneBuffer take(int width, int height, int scale = 1);
  // Copies the `changed` parts of the buffer to the target; without shared
  // memory the whole buffer goes.
  void present(const std::vector<PixelRect>& changed);
  // Shows the `changed` rectangles of the buffer, a logical frame, on the
  // target enlarged as `view` says, and the margin when it asks for it.
  void presentEnlarged(const std::vector<PixelRect>& changed, const EnlargedView& view);

 private:
  void release();
  bool attachSharedMemory(std::size_t bytes);
  void findFrameFormat();
  bool makeFramePicture();
  // Sends a request whose reply says the server has read the shared image.
  void noteRead();

  const XDisplay& display_;
  PresentTarget target_;
  bool shmOffered_ = false;
  bool sharedPixmapsOffered_ = false;
  Bitmap bitmap_;
  // The scale the server enlarges the buffer's frames by, 1 for none.
  int enlargedScale_ = 1;
  // The picture format of the target's pixels and of the frame pixmap, 0
  // where the server cannot enlarge frames for this target.
  xcb_render_pictformat_t frameFormat_ = 0;
  xcb_render_picture_t targetPicture_ = 0;
  // The pixmap the server enlarges frames from, and its picture; a pixmap
  // over the shared segment needs no copy of the changed rectangles.
  xcb_pixmap_t framePixmap_ = 0;
  bool framePixmapShared_ = false;
  xcb_render_picture_t framePicture_ = 0;
  ShownFrame shown_;
  std::uint32_t shmSegment_ = 0;
  void* shmAddress_ = nullptr;
  std::unique_ptr<Pixel[]> heapPixels_;
  // Set while the server may still read the last frame's shared image;
  // `readDone_` is the request whose reply comes once it has.
  bool readPending_ = false;
  xcb_get_input_focus_cookie_t readDone_{};
};
