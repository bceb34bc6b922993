// The X11 side of the live host: the connection, what a window looks like
// to it, and the one copy of each frame onto a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "platform/frame_scale.h"
#include "platform/raster.h"

// A connection to the display named by $DISPLAY and its default screen.
struct XDisplay {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  // Whether the server lists RandR 1.5 monitors, and the number of RandR's
  // first event.
  bool hasMonitors = false;
  std::uint8_t randrFirstEvent = 0;
};

// Opens $DISPLAY. On failure returns false and `error` says why in one line.
bool openDisplay(XDisplay& display, std::string& error);
void closeDisplay(XDisplay& display);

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

// One monitor: its rectangle of the screen and what tells its density.
struct Monitor {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool primary = false;
  MonitorDensity density;
};

// The screen's monitors as RandR 1.5 lists them, or the whole screen as one
// when it lists none. The primary one (else the first) comes first.
std::vector<Monitor> queryMonitors(const XDisplay& display);

// The monitor holding the point (x, y) of the root window, else the first.
Monitor monitorAt(const std::vector<Monitor>& monitors, int x, int y);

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

// Keeps a pixel buffer the size of a window (or of one monitor's part of
// it) and puts it onto the window in one
// request: through a shared memory segment when the server offers MIT-SHM
// to this client, else as one ordinary image, split into row bands only when
// the image is larger than the server's largest request.
class FramePresenter {
 public:
  explicit FramePresenter(const XDisplay& display);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  // The buffer for a window of width x height, ready to be written: the
  // server has finished reading the previous frame from it.
  Bitmap* buffer(int width, int height);
  // Copies the buffer to (x, y) of `drawable`.
  void present(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth, int x, int y);
  // Copies only `parts` of the buffer, each to its place from (x, y) of
  // `drawable`; without shared memory the whole buffer goes.
  void presentParts(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth, int x, int y,
                    const std::vector<PixelRect>& parts);

 private:
  void release();
  bool attachSharedMemory(std::size_t bytes);

  const XDisplay& display_;
  bool shmOffered_ = false;
  Bitmap bitmap_;
  std::uint32_t shmSegment_ = 0;
  void* shmAddress_ = nullptr;
  Pixel* heapPixels_ = nullptr;
  bool readPending_ = false;
};
