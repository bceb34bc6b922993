/*
 * Calls `onEnd` from Qt's event loop once the end-signal pipe has something to read, or returns
 * null when there is no pipe.
 */
#include "hosts/qt_live/end_signal_watch.h"

#include <unistd.h>

#include "hosts/end_signals/end_signals.h"

std::unique_ptr<QSocketNotifier> watchEndSignals(std::function<void()> onEnd) {
  const int pipe = endSignalPipe();
  if (pipe < 0) return nullptr;
  auto notifier = std::make_unique<QSocketNotifier>(pipe, QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, [pipe, onEnd = std::move(onEnd)] {
    char numbers[16];
    // Bytes left behind would activate the notifier again. The loop ends when a read finds
    // nothing, which needs a non-blocking pipe.
    while (read(pipe, numbers, sizeof numbers) > 0) {
    }
    onEnd();
  });
  return notifier;
}
