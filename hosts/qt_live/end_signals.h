// SIGTERM, SIGINT and SIGHUP end a live saver within a second, whatever its
// display server does. The handlers are installed before the first call that
// can block (connecting to a display, a round trip, the system bus); a signal
// writes to a pipe that the event loop reads, ending the saver the ordinary
// way, and starts a watchdog that ends the program outright, exit 0, when
// the ordinary way is held up: by a server that never answers, or before the
// event loop runs at all.
#pragma once

#include <functional>
#include <memory>

#include <QSocketNotifier>

// Installs the handlers. On failure returns false with errno set.
bool installEndSignals();

// Runs `onEnd` on the event loop once an end signal has come, at once when
// one came before.
std::unique_ptr<QSocketNotifier> watchEndSignals(std::function<void()> onEnd);
