// The window timers and repaint requests of a live scene on Qt's event
// loop, which the X11 and Wayland hosts share.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QTimer>

#include "hosts/live/live_saver.h"
#include "platform/messages.h"

// Runs `work` from the event loop. Memory that runs out there ends the
// program at once as a failure, with the one line every mode gives: an
// exception must not unwind through Qt's event handling.
void runFromLoop(const std::function<void()>& work);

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

// The timers and repaints of one scene on Qt's event loop: a host adds
// where the scene's frames go.
class QtScenePort : public ScenePort {
 public:
  explicit QtScenePort(LiveScene& scene)
      : timers_([&scene](Message message, WParam wParam, LParam lParam) { scene.deliver(message, wParam, lParam); }) {}

  void setTimer(unsigned id, unsigned milliseconds) override { timers_.setTimer(id, milliseconds); }
  void killTimer(unsigned id) override { timers_.killTimer(id); }
  void invalidate(bool erase) override { timers_.invalidate(erase); }
  bool takeErase() override { return timers_.takeErase(); }
  void stop() override { timers_.stop(); }

 private:
  SceneTimers timers_;
};

// The end of a saver on Qt's event loop: `endSaver` runs once the message
// now being handled is done, and a quit ends the loop.
class QtSaverLoop : public SaverLoop {
 public:
  explicit QtSaverLoop(std::function<void()> endSaver) : endSaver_(std::move(endSaver)) {}
  void requestEnd() override;
  void quit(int exitCode) override;

 private:
  std::function<void()> endSaver_;
};
