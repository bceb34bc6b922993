// The title bar, close button and resizing border that the program draws
// around its own window where the compositor leaves decorations to the
// window (GNOME, weston): libdecor and its plugin draw them on surfaces of
// their own beside the window's. Built without libdecor, there are none and
// the window stays a plain toplevel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct wl_display;
struct wl_surface;

// The decorations of one connection; every framed window is made through it.
struct WindowDecorations;
struct CloseWindowDecorations {
  void operator()(WindowDecorations* decorations) const;
};
using WindowDecorationsHandle = std::unique_ptr<WindowDecorations, CloseWindowDecorations>;

// Opens the decorations on `display`, whose events the host's own loop
// reads; `failed` hears a fault of theirs, after which the window is of no
// use. Returns nothing where the program was built without them.
WindowDecorationsHandle openWindowDecorations(wl_display* display, std::function<void(const std::string&)> failed);

// The descriptor the decorations read besides the display's, or -1 when
// they read only through the display's connection; `dispatchWindowDecorations`
// handles what came on it.
int windowDecorationsFd(WindowDecorations& decorations, wl_display* display);
void dispatchWindowDecorations(WindowDecorations& decorations);

// What the compositor tells a framed window.
struct WindowFrameEvents {
  // The window's content now has this size, in surface coordinates (its
  // own, where the compositor left the size to it), and these
  // xdg_toplevel states, as a bit for each state. The decorations have
  // already answered the compositor.
  std::function<void(int width, int height, std::uint32_t states)> configured;
  // The close button, or the compositor, asks the window to close.
  std::function<void()> closeRequested;
  // The decorations changed and need the window's surface committed to show.
  std::function<void()> commitNeeded;
};

struct WindowFrame;
struct CloseWindowFrame {
  void operator()(WindowFrame* frame) const;
};
using WindowFrameHandle = std::unique_ptr<WindowFrame, CloseWindowFrame>;

// Makes `surface` a toplevel with decorations and maps it, of `width` x
// `height` until the compositor gives it another size. The frame must go
// before the surface and the decorations.
WindowFrameHandle frameWindow(WindowDecorations& decorations, wl_surface* surface, const char* title, const char* appId,
                              int width, int height, WindowFrameEvents events);
