// The live host on Wayland: the saver window procedure run full screen, one
// scene on every output, or in an ordinary window of its own.
#pragma once

#include "platform/window.h"

enum class WaylandTargetKind {
  FullScreen,  // a surface above all others on every output; input ends it
  OwnWindow,   // an ordinary resizable window; the scene takes its size
};

// Runs `procedure` on the compositor $WAYLAND_DISPLAY names until the saver
// ends. Each scene pixel is `scale` x `scale` device pixels, or with a scale
// of 0 as many as the compositor gives a surface pixel on the output. Returns the exit code: 0 after the saver, also
// when the compositor goes away; 1 when there is no compositor, it lacks what the host needs or it reports a protocol
// error; each failure is one line on stderr.
int runWaylandSaver(WaylandTargetKind kind, int scale, WindowProc procedure);
