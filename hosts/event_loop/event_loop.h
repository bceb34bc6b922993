// The event loop of a live saver, which the X11 and Wayland hosts share:
// one poll(2) over the descriptors it watches, with timers on the monotonic
// clock and work posted to run once the work now being done is finished.
// Every callback runs from the loop's one thread.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Runs `work` from the event loop. Memory that runs out there ends the
// program at once as a failure, with the one line every mode gives.
void runFromLoop(const std::function<void()>& work);

enum class TimerRepeat { Once, Periodic };

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // `now` reads the clock the timers go by; tests give one they move.
  explicit EventLoop(std::function<Clock::time_point()> now = Clock::now);
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Runs `work` once, after the work now being done and before the loop
  // next waits. Work posted from posted work runs in the round after.
  void post(std::function<void()> work);
  // Runs `hook` every time before the loop waits, after the posted work.
  void setBeforeSleep(std::function<void()> hook);

  // Runs rounds until quit is called; returns the code quit was given last.
  int run();
  // Ends run() once the callback now running returns; nothing else of the
  // round runs after it.
  void quit(int exitCode);
  bool quitting() const { return quitting_; }
  // One round: the posted work, the hook, then a wait in poll until a
  // descriptor is readable or the next timer is due (no wait when
  // `mayWait` is false or work is posted), then the readable descriptors'
  // callbacks and the due timers, earliest first.
  void runOnce(bool mayWait);

 private:
  friend class LoopTimer;
  friend class FdWatch;

  struct Timer {
    std::function<void()> onTimeout;
    Clock::time_point due;
    Clock::duration interval{};
    TimerRepeat repeat = TimerRepeat::Once;
    bool active = false;
    // Counts the starts, so that a timer started again by a callback is
    // not also run for the due time it had before.
    std::uint64_t starts = 0;
  };
  struct Watch {
    int fd = -1;
    std::function<void()> onReadable;
  };

  std::uint64_t addTimer(std::function<void()> onTimeout);
  void startTimer(std::uint64_t id, Clock::duration interval, TimerRepeat repeat);
  void stopTimer(std::uint64_t id);
  bool timerActive(std::uint64_t id) const;
  void removeTimer(std::uint64_t id);
  std::uint64_t addWatch(int fd, std::function<void()> onReadable);
  void removeWatch(std::uint64_t id);

  void runPosted();
  // The poll timeout until the first active timer is due: -1 for none,
  // rounded up to whole milliseconds so that the loop never wakes early.
  int millisecondsToNextTimer() const;
  void runReadable();
  void runDueTimers();

  std::function<Clock::time_point()> now_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Timer>> timers_;
  std::map<std::uint64_t, std::shared_ptr<Watch>> watches_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> running_;
  std::function<void()> beforeSleep_;
  // Reused each round, so that a round allocates nothing once the loop runs.
  std::vector<pollfd> polled_;
  std::vector<std::uint64_t> polledWatches_;
  struct DueTimer {
    Clock::time_point due;
    std::uint64_t id;
    std::uint64_t starts;
  };
  std::vector<DueTimer> dueTimers_;
  bool quitting_ = false;
  int exitCode_ = 0;
};

// A timer of the loop, stopped until started; it goes with its owner.
// A periodic timer keeps its cadence: each tick is due one interval after
// the one before. When the program was late by more than an interval, the
// missed ticks are dropped, never delivered in a burst, and the next is due
// one interval after now.
class LoopTimer {
 public:
  LoopTimer(EventLoop& loop, std::function<void()> onTimeout);
  ~LoopTimer();
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;

  // Starts the timer, or starts its interval anew when it runs already.
  void start(std::chrono::milliseconds interval, TimerRepeat repeat);
  void stop();
  bool active() const;

 private:
  EventLoop& loop_;
  std::uint64_t id_;
};

// Calls `onReadable` from the loop whenever `fd` is readable, or hung up or
// in error (so that its owner reads the end), until the watch goes.
class FdWatch {
 public:
  FdWatch(EventLoop& loop, int fd, std::function<void()> onReadable);
  ~FdWatch();
  FdWatch(const FdWatch&) = delete;
  FdWatch& operator=(const FdWatch&) = delete;

 private:
  EventLoop& loop_;
  std::uint64_t id_;
};
