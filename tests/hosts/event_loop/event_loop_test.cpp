#include "hosts/event_loop/event_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "hosts/event_loop/scene_timers.h"

namespace {

using std::chrono::milliseconds;

// A clock that moves only when the test moves it, and a loop on it that is
// only ever run without waiting.
struct SteppedLoop {
  EventLoop::Clock::time_point now{};
  EventLoop loop{[this] { return now; }};

  void at(int millisecondsFromStart) {
    now = EventLoop::Clock::time_point{} + milliseconds(millisecondsFromStart);
    loop.runOnce(false);
  }
};

TEST(EventLoopTimers, PeriodicTimerKeepsItsCadenceAndDropsMissedTicks) {
  SteppedLoop stepped;
  int ticks = 0;
  LoopTimer timer(stepped.loop, [&] { ++ticks; });
  timer.start(milliseconds(16), TimerRepeat::Periodic);
  // (time of the round, ticks delivered in it). The tick of 18 ms is two
  // milliseconds late, and the next is still due at 32; by 132 ms six ticks
  // were missed: one is delivered, and the next is due at 148.
  const std::vector<std::pair<int, int>> rounds = {{15, 0},  {18, 1},  {31, 0},  {32, 1},
                                                   {132, 1}, {147, 0}, {148, 1}, {164, 1}};
  for (const auto& [time, expected] : rounds) {
    ticks = 0;
    stepped.at(time);
    EXPECT_EQ(ticks, expected) << "at " << time << " ms";
  }
}

TEST(EventLoopTimers, StartingAgainRestartsThePeriodAndOneShotsRunOnce) {
  SteppedLoop stepped;
  std::vector<std::string> ran;
  LoopTimer periodic(stepped.loop, [&] { ran.push_back("periodic"); });
  LoopTimer once(stepped.loop, [&] { ran.push_back("once"); });
  periodic.start(milliseconds(10), TimerRepeat::Periodic);
  once.start(milliseconds(5), TimerRepeat::Once);
  stepped.at(8);
  periodic.start(milliseconds(10), TimerRepeat::Periodic);  // due at 18 now, not 10
  stepped.at(12);
  EXPECT_FALSE(once.active());
  stepped.at(18);
  stepped.at(40);
  periodic.stop();
  stepped.at(100);
  EXPECT_EQ(ran, (std::vector<std::string>{"once", "periodic", "periodic"}));
}

TEST(EventLoopTimers, DueTimersRunEarliestFirstAndHeedEarlierCallbacks) {
  SteppedLoop stepped;
  std::vector<std::string> ran;
  std::unique_ptr<LoopTimer> removed;
  LoopTimer restarted(stepped.loop, [&] { ran.push_back("restarted"); });
  LoopTimer stopped(stepped.loop, [&] { ran.push_back("stopped"); });
  LoopTimer first(stepped.loop, [&] {
    ran.push_back("first");
    stopped.stop();
    restarted.start(milliseconds(0), TimerRepeat::Once);
    removed.reset();
  });
  removed = std::make_unique<LoopTimer>(stepped.loop, [&] { ran.push_back("removed"); });
  restarted.start(milliseconds(3), TimerRepeat::Once);
  stopped.start(milliseconds(4), TimerRepeat::Once);
  removed->start(milliseconds(4), TimerRepeat::Once);
  first.start(milliseconds(2), TimerRepeat::Once);
  stepped.at(10);
  // Started again in this round, the timer waits for the next.
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
  stepped.at(10);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "restarted"}));
}

TEST(EventLoopPosts, RunInOrderBeforeTheHookAndPostsOfPostsWaitARound) {
  SteppedLoop stepped;
  std::vector<std::string> ran;
  stepped.loop.setBeforeSleep([&] { ran.push_back("hook"); });
  stepped.loop.post([&] {
    ran.push_back("a");
    stepped.loop.post([&] { ran.push_back("c"); });
  });
  stepped.loop.post([&] { ran.push_back("b"); });
  stepped.at(0);
  stepped.at(0);
  stepped.at(0);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "hook", "c", "hook", "hook"}));
}

TEST(EventLoopQuit, RunReturnsTheLastCodeAndNothingRunsAfterTheQuit) {
  EventLoop loop;
  bool ranAfterQuit = false;
  LoopTimer due(loop, [&] { ranAfterQuit = true; });
  due.start(milliseconds(0), TimerRepeat::Once);
  loop.post([&] {
    loop.quit(1);
    loop.quit(3);
  });
  loop.post([&] { ranAfterQuit = true; });
  EXPECT_EQ(loop.run(), 3);
  EXPECT_FALSE(ranAfterQuit);
}

TEST(EventLoopWatches, ReadableAndHungUpDescriptorsCallBackUntilTheWatchGoes) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EventLoop loop;
  int calls = 0;
  std::unique_ptr<FdWatch> watch;
  watch = std::make_unique<FdWatch>(loop, ends[0], [&] {
    ++calls;
    char byte;
    if (read(ends[0], &byte, 1) == 0) watch.reset();  // the end: the watch drops itself
  });
  loop.runOnce(false);
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(write(ends[1], "x", 1), 1);
  // Waits in poll with no timer at all: only the descriptor can end it.
  loop.runOnce(true);
  EXPECT_EQ(calls, 1);
  close(ends[1]);
  loop.runOnce(true);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(watch, nullptr);
  loop.runOnce(false);
  EXPECT_EQ(calls, 2);
  close(ends[0]);
}

// On the real clock: each round sleeps in poll until the timer is due, so
// the loop takes about one round per tick however loaded the machine is.
TEST(EventLoopWatches, TheLoopSleepsUntilTheNextTimer) {
  EventLoop loop;
  int ticks = 0;
  int rounds = 0;
  loop.setBeforeSleep([&] { ++rounds; });
  LoopTimer timer(loop, [&] {
    if (++ticks == 5) loop.quit(0);
  });
  const auto started = EventLoop::Clock::now();
  timer.start(milliseconds(20), TimerRepeat::Periodic);
  loop.run();
  EXPECT_GE(EventLoop::Clock::now() - started, milliseconds(100));
  EXPECT_LE(rounds, ticks + 1);
}

TEST(SceneTimers, RepaintRequestsBeforeThePaintAreAnsweredByIt) {
  SteppedLoop stepped;
  std::vector<Message> delivered;
  SceneTimers timers(stepped.loop, [&](Message message, WParam, LParam) { delivered.push_back(message); });
  timers.invalidate(false);
  timers.invalidate(true);
  timers.invalidate(false);
  stepped.at(0);
  EXPECT_EQ(delivered, (std::vector<Message>{WM_PAINT}));
  EXPECT_TRUE(timers.takeErase());
  EXPECT_FALSE(timers.takeErase());
  timers.invalidate(false);
  timers.setTimer(1, 10);
  stepped.at(10);
  EXPECT_EQ(delivered, (std::vector<Message>{WM_PAINT, WM_PAINT, WM_TIMER}));
  EXPECT_FALSE(timers.takeErase());
  timers.invalidate(false);
  timers.stop();
  stepped.at(100);
  EXPECT_EQ(delivered.size(), 3u);
}

}  // namespace
