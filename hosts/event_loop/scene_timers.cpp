/*
 * Delivers a scene's ticks and repaints as messages through loop timers, which are kept by id and
 * reused after a kill, while the erase flag is held until takeErase reads it.
 */
#include "hosts/event_loop/scene_timers.h"

#include <chrono>
#include <utility>

SceneTimers::SceneTimers(EventLoop& loop, std::function<void(Message, WParam, LParam)> deliver)
    : loop_(loop), deliver_(std::move(deliver)), paint_(loop, [this] { deliver_(WM_PAINT, 0, 0); }) {}

void SceneTimers::setTimer(unsigned id, unsigned milliseconds) {
  std::unique_ptr<LoopTimer>& timer = timers_[id];
  if (!timer) timer = std::make_unique<LoopTimer>(loop_, [this, id] { deliver_(WM_TIMER, id, 0); });
  timer->start(std::chrono::milliseconds(milliseconds), TimerRepeat::Periodic);
}

void SceneTimers::killTimer(unsigned id) {
  if (auto found = timers_.find(id); found != timers_.end()) found->second->stop();
}

void SceneTimers::invalidate(bool erase) {
  erasePending_ = erasePending_ || erase;
  // A pending paint is left alone: starting it again would raise its start count, and a round that
  // already had it due would skip it.
  if (!paint_.active()) paint_.start(std::chrono::milliseconds(0), TimerRepeat::Once);
}

bool SceneTimers::takeErase() {
  const bool erase = erasePending_;
  erasePending_ = false;
  return erase;
}

void SceneTimers::stop() {
  paint_.stop();
  for (auto& [id, timer] : timers_) timer->stop();
}
