// The window timers and repaint requests of a scene in a live host, on Qt's
// event loop. The X11 and Wayland hosts keep one of these per scene and hand
// their WindowHost timer and repaint calls to it.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QTimer>

#include "platform/messages.h"

class SceneTimers {
 public:
  // `deliver` sends a message to the scene's window procedure: WM_TIMER for
  // a timer's tick, WM_PAINT for a repaint.
  explicit SceneTimers(std::function<void(Message, WParam, LParam)> deliver);

  // Starts timer `id`, or starts its period anew when it runs already.
  void setTimer(unsigned id, unsigned milliseconds);
  void killTimer(unsigned id);
  // Asks for one paint; requests made before it runs are answered by it.
  void invalidate(bool erase);
  // True once after a repaint request that asked for erasing.
  bool takeErase();
  // Ends every tick and paint for good.
  void stop();

 private:
  std::function<void(Message, WParam, LParam)> deliver_;
  QTimer paintTimer_;
  bool erasePending_ = false;
  std::map<unsigned, std::unique_ptr<QTimer>> timers_;
};
