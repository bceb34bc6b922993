/*
 * Turns end signals waiting in the pipe into a call of `onEnd` on the loop.
 */
#include "hosts/event_loop/end_signal_watch.h"

#include <unistd.h>

#include "hosts/end_signals/end_signals.h"

std::unique_ptr<FdWatch> watchEndSignals(EventLoop& loop, std::function<void()> onEnd) {
  const int pipe = endSignalPipe();
  if (pipe < 0) return nullptr;
  return std::make_unique<FdWatch>(loop, pipe, [pipe, onEnd = std::move(onEnd)] {
    char numbers[16];
    // The pipe is non-blocking, so the read fails once it is empty instead of stalling the loop.
    while (read(pipe, numbers, sizeof numbers) > 0) {
    }
    onEnd();
  });
}
