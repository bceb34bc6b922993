/*
 * Turns Qt timer events into WM_TIMER and WM_PAINT messages, delivered from the event loop and not
 * from inside the call that asked for them. Tick timers are made on first use and kept for reuse,
 * while repaint requests share one single-shot timer and one erase flag, which takeErase reads and
 * clears.
 */
#include "hosts/qt_live/scene_timers.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include <QCoreApplication>

void runFromLoop(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    std::fputs("tazuneko: out of memory\n", stderr);
    std::_Exit(1);
  }
}

SceneTimers::SceneTimers(std::function<void(Message, WParam, LParam)> deliver) : deliver_(std::move(deliver)) {
  paintTimer_.setSingleShot(true);
  QObject::connect(&paintTimer_, &QTimer::timeout, [this] { runFromLoop([this] { deliver_(WM_PAINT, 0, 0); }); });
}

void SceneTimers::setTimer(unsigned id, unsigned milliseconds) {
  std::unique_ptr<QTimer>& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout,
                     [this, id] { runFromLoop([this, id] { deliver_(WM_TIMER, id, 0); }); });
  }
  // A running timer starts its period anew; ticks missed while the program
  // was busy are dropped, never delivered late in a burst.
  timer->start(static_cast<int>(milliseconds));
}

void SceneTimers::killTimer(unsigned id) {
  // Stopped but not deleted: a scene may kill a timer while handling its own tick, when the QTimer
  // is still emitting.
  if (auto found = timers_.find(id); found != timers_.end()) found->second->stop();
}

void SceneTimers::invalidate(bool erase) {
  erasePending_ = erasePending_ || erase;
  // So invalidate(true) then invalidate(false) in one handler give one WM_PAINT, with the erase
  // flag still set.
  if (!paintTimer_.isActive()) paintTimer_.start(0);
}

bool SceneTimers::takeErase() {
  const bool erase = erasePending_;
  erasePending_ = false;
  return erase;
}

void SceneTimers::stop() {
  paintTimer_.stop();
  for (auto& [id, timer] : timers_) timer->stop();
}

void QtSaverLoop::requestEnd() {
  QTimer::singleShot(0, [this] { endSaver_(); });
}

void QtSaverLoop::quit(int exitCode) { QCoreApplication::exit(exitCode); }
