// What the X server's input events mean to the saver: a pure translation,
// so that each rule of it is checked without a server.
#pragma once

#include <xcb/xcb.h>

#include "platform/messages.h"

struct XcbInput {
  enum class Kind {
    None,
    // A message for the saver's window procedure.
    Message,
    // The pointer is at (x, y) of the screen.
    Pointer,
    // The focus left the window, maybe for another client's window: the
    // host asks the server where it went (focusLost).
    FocusLeft,
  };
  Kind kind = Kind::None;
  Message message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  int x = 0;
  int y = 0;
};

// The meaning of a key, button, motion or focus event on `window`; other
// events and those of other windows mean nothing here.
XcbInput translateXcbInput(const xcb_generic_event_t& event, xcb_window_t window);

// After the focus left `window`: true when it now lies on another window,
// which is the saver's loss of activation. Focus on no window, or on the
// pointer's root, is where servers put it when a grab or the compositor of
// an X server within another window system moves it, and leaves the saver
// running.
bool focusLost(xcb_window_t focusNow, xcb_window_t window);
