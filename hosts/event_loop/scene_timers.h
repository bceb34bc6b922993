// The window timers and repaint requests of a live scene on the event loop,
// and the end of the saver there, which the X11 and Wayland hosts share.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "hosts/event_loop/event_loop.h"
#include "hosts/live/live_saver.h"
#include "platform/messages.h"

class SceneTimers {
 public:
  // `deliver` sends a message to the scene's window procedure: WM_TIMER for
  // a timer's tick, WM_PAINT for a repaint.
  SceneTimers(EventLoop& loop, std::function<void(Message, WParam, LParam)> deliver);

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
  EventLoop& loop_;
  std::function<void(Message, WParam, LParam)> deliver_;
  // The paint is a timer of no delay rather than posted work, so that it
  // goes with the scene when the scene ends first.
  LoopTimer paint_;
  bool erasePending_ = false;
  std::map<unsigned, std::unique_ptr<LoopTimer>> timers_;
};

// The timers and repaints of one scene on the event loop: a host adds where
// the scene's frames go.
class LoopScenePort : public ScenePort {
 public:
  LoopScenePort(EventLoop& loop, LiveScene& scene)
      : timers_(loop,
                [&scene](Message message, WParam wParam, LParam lParam) { scene.deliver(message, wParam, lParam); }) {}

  void setTimer(unsigned id, unsigned milliseconds) override { timers_.setTimer(id, milliseconds); }
  void killTimer(unsigned id) override { timers_.killTimer(id); }
  void invalidate(bool erase) override { timers_.invalidate(erase); }
  bool takeErase() override { return timers_.takeErase(); }
  void stop() override { timers_.stop(); }

 private:
  SceneTimers timers_;
};

// The end of a saver on the event loop: `endSaver` runs once the message
// now being handled is done, and a quit ends the loop.
class LoopSaverLoop : public SaverLoop {
 public:
  LoopSaverLoop(EventLoop& loop, std::function<void()> endSaver) : loop_(loop), endSaver_(std::move(endSaver)) {}
  void requestEnd() override {
    loop_.post([this] { endSaver_(); });
  }
  void quit(int exitCode) override { loop_.quit(exitCode); }

 private:
  EventLoop& loop_;
  std::function<void()> endSaver_;
};
