// tazuneko --idle: a small watcher that starts the saver (tazuneko /s, with
// the run's overrides) as a child each time the user has been idle for the
// given time, never while the session is locked or an inhibitor holds idle
// off, ends it when a lock begins, and locks the session after it when
// asked to. One watcher runs per session.
#pragma once

#include <string>
#include <vector>

#include "hosts/idle_watch/idle_policy.h"

struct IdleWatchOptions {
  int seconds = 300;
  LockAfterSaver lockAfter = LockAfterSaver::Never;
  std::vector<std::string> lockCommand;
  // The saver's command line after the program name.
  std::vector<std::string> saverArguments;
};

// Runs until SIGTERM, SIGINT or SIGHUP, or until the desktop's idle source
// goes away; no saver it started outlives it. Returns the exit code: 0 at
// such an end, 1 when the watcher cannot run here (another watcher runs
// in this session, XScreenSaver runs, no idle source), each with one line on
// stderr.
int runIdleWatch(int argc, char** argv, const IdleWatchOptions& options);
