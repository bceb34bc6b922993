// Which window system runs a live mode or the configuration dialog.
#pragma once

#include "app/command_line.h"

enum class DisplayChoice { X11, Wayland, None };

// What the environment offers.
struct DisplayEnvironment {
  bool waylandRunning = false;  // $WAYLAND_DISPLAY names a compositor (waylandCompositorAnswers)
  bool x11Named = false;        // $DISPLAY is set
};

// --x11 and --wayland decide by themselves. Otherwise full screen, --window
// and the dialog that no window owns use Wayland where a compositor runs and
// X11 where DISPLAY is set, and None when there is neither; the preview,
// --root, --window-id and the dialog owned by a window named on the command
// line draw into or beside X11 windows and always use X11.
DisplayChoice chooseDisplay(const Invocation& invocation, const DisplayEnvironment& environment);
