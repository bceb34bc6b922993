// The desktop's own word that the user has been idle for a while, and that
// input came again, from whichever source this session offers: the idle
// protocols of a Wayland compositor (ext_idle_notifier_v1, else
// org_kde_kwin_idle), GNOME's idle monitor on the session bus, or the
// MIT-SCREEN-SAVER extension of an X server. The first two send events;
// on X the watcher sleeps until the moment the idle time could reach the
// timeout, and checks then.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct IdleSignalCallbacks {
  std::function<void(bool idle)> idleChanged;
  // The compositor, server or bus service went away; says which.
  std::function<void(const std::string& what)> gone;
};

class IdleSignal {
 public:
  virtual ~IdleSignal() = default;
  // The name of the source, for the watcher's messages and tests.
  virtual const char* name() const = 0;
};

// Each returns null when this session does not offer that source.
std::unique_ptr<IdleSignal> openWaylandIdle(int seconds, IdleSignalCallbacks callbacks);
std::unique_ptr<IdleSignal> openMutterIdle(int seconds, IdleSignalCallbacks callbacks);
std::unique_ptr<IdleSignal> openX11Idle(int seconds, IdleSignalCallbacks callbacks);

// True when an XScreenSaver daemon serves the X display $DISPLAY names: it
// marks a window of its own, a child of the root, with its version.
bool xscreensaverRunning();
