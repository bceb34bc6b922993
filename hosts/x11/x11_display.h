// The X11 side of the live host: the connection, what a window looks like
// to it, and the one copy of each frame onto a window.
#pragma once

#include <cstdint>
#include <string>

#include <xcb/xcb.h>

#include "platform/raster.h"

// A connection to the display named by $DISPLAY and its default screen.
struct XDisplay {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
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

// The atom of `name`, made when the server does not know it yet.
xcb_atom_t internAtom(const XDisplay& display, const char* name);

// The window _NET_ACTIVE_WINDOW names on the root window, or 0.
xcb_window_t activeWindow(const XDisplay& display);

// Keeps a window-sized pixel buffer and puts it onto a window in one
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
  // Copies the buffer to (0, 0) of `drawable`.
  void present(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth);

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
