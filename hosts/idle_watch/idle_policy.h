// What the idle watcher does when something happens: the desktop reports the
// user idle or back, a lock screen comes or goes, an inhibitor holds idle
// off, or a child (the saver, the locker) ends. Plain data and one step
// function, so that every backend feeds the same rules and the rules can be
// checked without a desktop.
#pragma once

enum class IdleEvent {
  IdleBegan,      // the desktop's idle time reached the watcher's timeout
  IdleEnded,      // input came after an idle period
  LockBegan,      // a lock screen reports itself active
  LockEnded,      // no lock screen is active any more
  LockRequested,  // the session was asked to lock (logind's Lock signal)
  InhibitBegan,   // an inhibitor on the bus holds idle off
  InhibitEnded,   // the last such inhibitor went away
  SaverEnded,     // the saver ended, by input, by a fault or when told to
  LockerEnded,    // the lock command ended
};

// How the session is locked after the saver: not at all, through logind,
// or by running the user's lock command.
enum class LockAfterSaver { Never, Logind, Command };

struct IdleWatchState {
  bool idle = false;
  bool locked = false;
  bool inhibited = false;
  bool saverRunning = false;
  bool saverStopping = false;  // the watcher asked the saver to end
  bool lockerRunning = false;
};

struct IdleActions {
  bool startSaver = false;
  bool stopSaver = false;
  bool lockSession = false;  // through logind
  bool runLocker = false;    // the lock command
};

// Applies `event` to `state` and says what to do.
IdleActions stepIdleWatch(IdleWatchState& state, IdleEvent event, LockAfterSaver lockAfter);
