// The live host on X11: the saver window procedure run in a real window,
// full screen with a scene on each monitor, as a preview inside another
// program's window, on a window a screen-saver daemon names, or in an
// ordinary window of its own.
#pragma once

#include "platform/window.h"

enum class LiveTargetKind {
  FullScreen,     // a window above all others over the whole screen; input ends it
  Preview,        // a child filling `window`; lives until that window goes away
  ForeignWindow,  // draw on `window` (0: the root window, a scene per monitor); the scene takes its size
  OwnWindow,      // an ordinary resizable window; the scene takes its size
};

struct LiveTarget {
  LiveTargetKind kind = LiveTargetKind::FullScreen;
  unsigned long window = 0;
  std::string windowText;  // `window` as the user wrote it, for messages; empty for none
  // The scene is shown enlarged this many times; 0 picks it from each
  // monitor's density.
  int scale = 0;
};

// Runs `procedure` on $DISPLAY until the saver ends. Returns the exit code:
// 0 after the saver, 1 when there is no usable display, 255 when the target
// window does not exist; each failure is one line on stderr.
int runLiveSaver(const LiveTarget& target, WindowProc procedure);
