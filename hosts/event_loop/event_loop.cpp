/*
 * Runs a saver's callbacks one after another: run repeats runOnce, which does the posted work, the
 * hook, a poll, then the readable descriptors and the due timers. Callbacks may add, remove or
 * restart timers and watches, so a round walks a snapshot of ids and looks each one up again
 * before calling it. `quitting_` is tested after each callback, which is how quit cuts a round
 * short. LoopTimer and FdWatch refer to the loop by reference and id, so the loop must outlive
 * them.
 */
#include "hosts/event_loop/event_loop.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

void runFromLoop(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    std::fputs("tazuneko: out of memory\n", stderr);
    // _Exit runs no destructors or exit handlers, which might ask for memory again.
    std::_Exit(1);
  }
}

EventLoop::EventLoop(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

void EventLoop::post(std::function<void()> work) { posted_.push_back(std::move(work)); }

void EventLoop::setBeforeSleep(std::function<void()> hook) { beforeSleep_ = std::move(hook); }

int EventLoop::run() {
  while (!quitting_) runFromLoop([this] { runOnce(true); });
  return exitCode_;
}

void EventLoop::quit(int exitCode) {
  exitCode_ = exitCode;
  quitting_ = true;
}

void EventLoop::runOnce(bool mayWait) {
  runPosted();
  if (quitting_) return;
  if (beforeSleep_) {
    runFromLoop(beforeSleep_);
    if (quitting_) return;
  }
  polled_.clear();
  polledWatches_.clear();
  for (const auto& [id, watch] : watches_) {
    polled_.push_back({watch->fd, POLLIN, 0});
    polledWatches_.push_back(id);
  }
  // Work the hook has just posted also makes the timeout 0, so it is not held up until a
  // descriptor or timer wakes the loop.
  const int timeout = mayWait && posted_.empty() ? millisecondsToNextTimer() : 0;
  const int ready = poll(polled_.data(), polled_.size(), timeout);
  if (ready < 0) {
    // A signal's handler interrupted the wait; what it wrote is read in the
    // next round.
    if (errno == EINTR || errno == EAGAIN) return;
    std::fprintf(stderr, "tazuneko: the event loop cannot wait: %s\n", std::strerror(errno));
    quit(1);
    return;
  }
  if (ready > 0) {
    runReadable();
    if (quitting_) return;
  }
  runDueTimers();
}

void EventLoop::runPosted() {
  if (posted_.empty()) return;
  // Work posted meanwhile lands in the other list, so it cannot upset this walk; what a quit
  // leaves unrun is dropped.
  running_.swap(posted_);
  for (const auto& work : running_) {
    runFromLoop(work);
    if (quitting_) break;
  }
  running_.clear();
}

int EventLoop::millisecondsToNextTimer() const {
  bool any = false;
  Clock::time_point first;
  for (const auto& [id, timer] : timers_) {
    if (!timer->active) continue;
    if (!any || timer->due < first) first = timer->due;
    any = true;
  }
  if (!any) return -1;
  const Clock::duration left = first - now_();
  if (left <= Clock::duration::zero()) return 0;
  // With 1.2 ms left this gives 2; cut down to 1, poll could return before the timer is due.
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<decltype(milliseconds)>(milliseconds, INT_MAX));
}

void EventLoop::runReadable() {
  for (std::size_t i = 0; i < polled_.size(); ++i) {
    if ((polled_[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    // An earlier callback of this round may have ended the watch.
    const auto found = watches_.find(polledWatches_[i]);
    if (found == watches_.end()) continue;
    // Held while it runs: the callback may end its own watch.
    const std::shared_ptr<Watch> watch = found->second;
    runFromLoop(watch->onReadable);
    if (quitting_) return;
  }
}

void EventLoop::runDueTimers() {
  // The clock is read once and the due timers are listed up front, so a timer that a callback
  // starts with no delay waits for the next round and cannot starve the descriptors.
  const Clock::time_point now = now_();
  dueTimers_.clear();
  for (const auto& [id, timer] : timers_) {
    if (timer->active && timer->due <= now) dueTimers_.push_back({timer->due, id, timer->starts});
  }
  std::sort(dueTimers_.begin(), dueTimers_.end(),
            [](const DueTimer& a, const DueTimer& b) { return a.due != b.due ? a.due < b.due : a.id < b.id; });
  for (const DueTimer& due : dueTimers_) {
    const auto found = timers_.find(due.id);
    if (found == timers_.end()) continue;
    // Keeps the callback alive when it destroys its own LoopTimer.
    const std::shared_ptr<Timer> timer = found->second;
    // Stopped or started again by a callback before it in this round.
    if (!timer->active || timer->starts != due.starts) continue;
    // Rescheduled before the callback runs, since doing it afterwards would overwrite the
    // callback's own start or stop. With a 100 ms interval due at 1000, running at 1030 sets 1100;
    // running at 1250 finds 1100 past and sets 1350.
    if (timer->repeat == TimerRepeat::Periodic) {
      timer->due += timer->interval;
      if (timer->due < now) timer->due = now + timer->interval;
    } else {
      timer->active = false;
    }
    runFromLoop(timer->onTimeout);
    if (quitting_) return;
  }
}

std::uint64_t EventLoop::addTimer(std::function<void()> onTimeout) {
  // Timers and watches share one counter and ids are not reused, so a stale id in a round's
  // snapshot finds nothing rather than a newcomer.
  const std::uint64_t id = nextId_++;
  auto timer = std::make_shared<Timer>();
  timer->onTimeout = std::move(onTimeout);
  timers_.emplace(id, std::move(timer));
  return id;
}

void EventLoop::startTimer(std::uint64_t id, Clock::duration interval, TimerRepeat repeat) {
  Timer& timer = *timers_.at(id);
  timer.interval = interval;
  timer.repeat = repeat;
  timer.due = now_() + interval;
  timer.active = true;
  ++timer.starts;
}

void EventLoop::stopTimer(std::uint64_t id) { timers_.at(id)->active = false; }

bool EventLoop::timerActive(std::uint64_t id) const { return timers_.at(id)->active; }

void EventLoop::removeTimer(std::uint64_t id) { timers_.erase(id); }

std::uint64_t EventLoop::addWatch(int fd, std::function<void()> onReadable) {
  const std::uint64_t id = nextId_++;
  auto watch = std::make_shared<Watch>();
  watch->fd = fd;
  watch->onReadable = std::move(onReadable);
  watches_.emplace(id, std::move(watch));
  return id;
}

void EventLoop::removeWatch(std::uint64_t id) { watches_.erase(id); }

LoopTimer::LoopTimer(EventLoop& loop, std::function<void()> onTimeout)
    : loop_(loop), id_(loop.addTimer(std::move(onTimeout))) {}

LoopTimer::~LoopTimer() { loop_.removeTimer(id_); }

void LoopTimer::start(std::chrono::milliseconds interval, TimerRepeat repeat) {
  loop_.startTimer(id_, interval, repeat);
}

void LoopTimer::stop() { loop_.stopTimer(id_); }

bool LoopTimer::active() const { return loop_.timerActive(id_); }

FdWatch::FdWatch(EventLoop& loop, int fd, std::function<void()> onReadable)
    : loop_(loop), id_(loop.addWatch(fd, std::move(onReadable))) {}

FdWatch::~FdWatch() { loop_.removeWatch(id_); }
