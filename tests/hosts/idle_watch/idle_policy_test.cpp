/*
 * Checks when the idle watcher starts and stops the saver and when it locks, by playing short
 * event stories through stepIdleWatch. One state is carried through all events of a story, so each
 * step's answer depends on the ones before it. The actions of each step become a group of letters,
 * and the joined groups are compared with the expected text. A last test checks which command line
 * words are passed on to the saver.
 */
#include "hosts/idle_watch/idle_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/idle_watch/saver_arguments.h"

namespace {

using E = IdleEvent;
using L = LockAfterSaver;

// The actions of one step as letters: S start the saver, T stop it, K lock
// through logind, R run the lock command; "-" for none.
std::string letters(const IdleActions& actions) {
  // The order is fixed, so a step that stops the saver and runs the lock command always reads
  // "TR".
  std::string text;
  if (actions.startSaver) text += 'S';
  if (actions.stopSaver) text += 'T';
  if (actions.lockSession) text += 'K';
  if (actions.runLocker) text += 'R';
  return text.empty() ? "-" : text;
}

struct Story {
  const char* what;
  LockAfterSaver lockAfter;
  std::vector<IdleEvent> events;
  std::string actions;  // one group of letters per event, space-separated
};

// The story's events from a fresh watcher, and the actions of each step.
std::string play(const Story& story) {
  // A new state for each story keeps one story's events from affecting the next.
  IdleWatchState state;
  std::string got;
  for (IdleEvent event : story.events) {
    got += (got.empty() ? "" : " ") + letters(stepIdleWatch(state, event, story.lockAfter));
  }
  return got;
}

// Input gives no T, since the watcher does not have to stop a saver that input ends. In the last
// story the idle period outlasts the failed saver, so the end of an inhibitor, which starts a
// held-off saver two stories earlier, must not start this one again.
TEST(IdlePolicy, StartsTheSaverOnlyWhenNothingForbidsIt) {
  const Story stories[] = {
      {"idle starts it; input ends it and the next idle starts it again",
       L::Never,
       {E::IdleBegan, E::IdleEnded, E::SaverEnded, E::IdleBegan},
       "S - - S"},
      {"an idle signal while it runs starts no second one",
       L::Never,
       {E::IdleBegan, E::IdleEnded, E::IdleBegan},
       "S - -"},
      {"locked: no saver, and unlocking does not start one",
       L::Never,
       {E::LockBegan, E::IdleBegan, E::LockEnded, E::IdleEnded, E::IdleBegan},
       "- - - - S"},
      {"a lock that begins while it shows stops it, once",
       L::Logind,
       {E::IdleBegan, E::LockBegan, E::LockBegan, E::SaverEnded, E::LockEnded},
       "S T - - -"},
      {"an inhibitor holds it off until it ends while the user is still away",
       L::Never,
       {E::InhibitBegan, E::IdleBegan, E::InhibitEnded},
       "- - S"},
      {"an inhibitor that ends after the user came back starts nothing",
       L::Never,
       {E::InhibitBegan, E::IdleBegan, E::IdleEnded, E::InhibitEnded},
       "- - - -"},
      {"a saver that fails is not started again in the same idle period",
       L::Never,
       {E::IdleBegan, E::SaverEnded, E::InhibitBegan, E::InhibitEnded},
       "S - - -"},
  };
  for (const Story& story : stories) EXPECT_EQ(play(story), story.actions) << story.what;
}

// In the story with "S TR - -" the lock command already runs when SaverEnded arrives, so neither
// that event nor the second request may run it again.
TEST(IdlePolicy, LocksAfterTheSaverUnlessTheWatcherEndedIt) {
  const Story stories[] = {
      {"no locking asked for", L::Never, {E::IdleBegan, E::SaverEnded}, "S -"},
      {"through logind after input or a fault alike", L::Logind, {E::IdleBegan, E::SaverEnded}, "S K"},
      {"a saver stopped for a lock screen locks nothing more",
       L::Logind,
       {E::IdleBegan, E::LockBegan, E::SaverEnded},
       "S T -"},
      {"the lock command, and no saver while it runs",
       L::Command,
       {E::IdleBegan, E::SaverEnded, E::IdleBegan, E::LockerEnded, E::IdleBegan},
       "S R - - S"},
      {"logind's lock request stops the saver and runs the lock command once",
       L::Command,
       {E::IdleBegan, E::LockRequested, E::SaverEnded, E::LockRequested},
       "S TR - -"},
      {"logind's lock request runs nothing without a lock command", L::Logind, {E::LockRequested, E::IdleBegan}, "- S"},
  };
  for (const Story& story : stories) EXPECT_EQ(play(story), story.actions) << story.what;
}

TEST(SaverArguments, KeepTheRunsOverridesAndDropTheWatchersOwnOptions) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(saverArguments({"--idle", "300"}), (Words{"/s"}));
  // Options dropped with a value must take that value along: "5" goes with -idle, accepted with
  // one dash too, and "swaylock -f" is a single word that goes with --lock-command. --lock has no
  // value, so the --scale after it must survive.
  EXPECT_EQ(saverArguments({"--order", "turn", "-idle", "5", "--lock", "--scale", "2", "--background", "red",
                            "--lock-command", "swaylock -f", "--no-comments", "--wayland"}),
            (Words{"/s", "--order", "turn", "--scale", "2", "--background", "red", "--no-comments", "--wayland"}));
}

}  // namespace
