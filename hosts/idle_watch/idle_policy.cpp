#include "hosts/idle_watch/idle_policy.h"

namespace {

bool saverMayStart(const IdleWatchState& state) {
  return state.idle && !state.locked && !state.inhibited && !state.saverRunning && !state.lockerRunning;
}

IdleActions startIfAllowed(IdleWatchState& state) {
  IdleActions actions;
  if (!saverMayStart(state)) return actions;
  state.saverRunning = true;
  state.saverStopping = false;
  actions.startSaver = true;
  return actions;
}

IdleActions stopIfRunning(IdleWatchState& state) {
  IdleActions actions;
  if (!state.saverRunning || state.saverStopping) return actions;
  state.saverStopping = true;
  actions.stopSaver = true;
  return actions;
}

// The lock command, when there is one and it does not run already.
void runLockCommand(IdleWatchState& state, LockAfterSaver lockAfter, IdleActions& actions) {
  if (lockAfter != LockAfterSaver::Command || state.lockerRunning) return;
  state.lockerRunning = true;
  actions.runLocker = true;
}

IdleActions lockNow(IdleWatchState& state, LockAfterSaver lockAfter) {
  IdleActions actions;
  actions.lockSession = lockAfter == LockAfterSaver::Logind;
  runLockCommand(state, lockAfter, actions);
  return actions;
}

}  // namespace

IdleActions stepIdleWatch(IdleWatchState& state, IdleEvent event, LockAfterSaver lockAfter) {
  switch (event) {
    case IdleEvent::IdleBegan:
      state.idle = true;
      return startIfAllowed(state);
    case IdleEvent::IdleEnded:
      // The saver ends itself on input; the watcher only notes the new
      // active period.
      state.idle = false;
      return {};
    case IdleEvent::LockBegan:
      // A saver under a lock screen would run hidden, using the processor
      // for nobody.
      state.locked = true;
      return stopIfRunning(state);
    case IdleEvent::LockEnded:
      // Unlocking is input: the next saver waits for the next idle period.
      state.locked = false;
      state.idle = false;
      return {};
    case IdleEvent::LockRequested: {
      // Only the lock command answers a lock request here; a desktop with a
      // lock screen of its own reports it through LockBegan.
      IdleActions actions = stopIfRunning(state);
      runLockCommand(state, lockAfter, actions);
      return actions;
    }
    case IdleEvent::InhibitBegan:
      state.inhibited = true;
      return {};
    case IdleEvent::InhibitEnded:
      // A user who stayed away while a video played is still away when it
      // ends.
      state.inhibited = false;
      return startIfAllowed(state);
    case IdleEvent::SaverEnded: {
      if (!state.saverRunning) return {};
      const bool stoppedByWatcher = state.saverStopping;
      state.saverRunning = false;
      state.saverStopping = false;
      // Whatever ended it, the next saver waits for a new idle period, so
      // that a saver that fails at once is not started over and over.
      state.idle = false;
      // A saver that failed still leaves a session whose user was away: it
      // is locked as after input, never left open.
      if (stoppedByWatcher || state.locked) return {};
      return lockNow(state, lockAfter);
    }
    case IdleEvent::LockerEnded:
      state.lockerRunning = false;
      state.idle = false;
      return {};
  }
  return {};
}
