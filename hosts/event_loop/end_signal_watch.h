// The event loop's side of the end signals: a live saver ends the ordinary
// way once SIGTERM, SIGINT or SIGHUP has come, the handlers having been
// installed to end it through the event loop.
#pragma once

#include <functional>
#include <memory>

#include "hosts/event_loop/event_loop.h"

// Runs `onEnd` on `loop` once an end signal has come, at once when one came
// before. Null when the handlers do not end the program through the event
// loop.
std::unique_ptr<FdWatch> watchEndSignals(EventLoop& loop, std::function<void()> onEnd);
