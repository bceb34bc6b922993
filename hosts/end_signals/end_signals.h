// The one set of signal handlers of the program, installed by the program
// entry before the first call that can block. Every signal whose default
// action ends the program is caught, so that the clean-ups registered here
// (the headless writer's temporary files) run before it ends.
//
// SIGTERM, SIGINT and SIGHUP always end the program, even when it was
// started with them ignored, and within a second whatever a display server
// does. How they end it depends on the mode:
// - AtOnce: the clean-ups run, then the signal's own default action ends
//   the program, so that its parent sees how it ended;
// - ThroughEventLoop (a live saver): the signal is written to a pipe that
//   the event loop reads, ending the saver the ordinary way, and a watchdog
//   ends the program outright, exit 0, when the ordinary way is held up by
//   a server that never answers or an event loop that is not yet running.
// Any other ending signal runs the clean-ups and then its default action.
// A signal the program was started with ignored, other than those three,
// stays ignored: an ignored SIGPIPE makes a closed pipe a write error that
// the run reports. SIGXFSZ is ignored, so that a write past the file-size
// limit fails with EFBIG and the program says so.
#pragma once

enum class SignalEnding { AtOnce, ThroughEventLoop };

// Installs the handlers, or changes how the three end signals end the
// program. On failure returns false with errno set.
bool installEndSignals(SignalEnding ending);
// The same, saying why in one line on stderr when it fails.
bool installEndSignalsOrSayWhy(SignalEnding ending);

// The read end of the pipe the end signals are written to in the
// ThroughEventLoop mode; -1 before that mode is installed.
int endSignalPipe();

// Adds a clean-up to run before the program ends on a signal. It runs in a
// signal handler, so it may only make async-signal-safe calls. Installs the
// handlers in the AtOnce mode when none are installed yet. False when the
// list is full.
bool addEndCleanup(void (*cleanup)());
