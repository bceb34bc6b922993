/*
 * Checks two pieces that together decide when a full-screen saver stops. endsFullScreenSaver
 * judges a single window message against a given pointer origin, and the tests feed it tables of
 * messages and positions. PointerRule carries state from one event to the next: it settles that
 * origin while the window is placed, answers and is shown, and tells whether a reported position
 * should be judged at all. Its test replays short sequences of events, because the outcome depends
 * on their order.
 */
#include "platform/saver_end_rules.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct MoveCase {
  int x;
  int y;
  bool ends;
};

// The slack is measured as the sum of the distances along both axes. A pointer at 502,302 is 2 + 2
// = 4 away and stays within it, while 503,298 is 3 + 2 = 5 away and ends the saver, although its
// straight-line distance is under four.
TEST(SaverEndRules, PointerMovesEndTheSaverOnlyBeyondFourPixelsFromTheOrigin) {
  const PointerOrigin origin{500, 300};
  const MoveCase cases[] = {
      {500, 300, false}, {504, 300, false}, {496, 300, false}, {502, 302, false}, {498, 298, false},
      {505, 300, true},  {495, 300, true},  {500, 305, true},  {503, 298, true},  {497, 302, true},
  };
  for (const MoveCase& move : cases) {
    EXPECT_EQ(endsFullScreenSaver(origin, WM_MOUSEMOVE, 0, pointerLParam(move.x, move.y)), move.ends)
        << "pointer at " << move.x << "," << move.y;
  }
}

TEST(SaverEndRules, PositionsNearTheTopLeftCornerKeepTheirSign) {
  // Coordinates travel as signed 16-bit halves; the origin at 2,1 must not
  // see a pointer at 0,0 as tens of thousands of pixels away.
  EXPECT_FALSE(endsFullScreenSaver({2, 1}, WM_MOUSEMOVE, 0, pointerLParam(0, 0)));
  // Negative positions occur on a screen left of or above the main one. Here 3 + 2 = 5 exceeds the
  // slack.
  EXPECT_TRUE(endsFullScreenSaver({0, 0}, WM_MOUSEMOVE, 0, pointerLParam(-3, -2)));
}

TEST(SaverEndRules, KeysButtonsAndDeactivationEndTheSaver) {
  const PointerOrigin origin{10, 10};
  for (Message message : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN, WM_MOUSEWHEEL, WM_XBUTTONDOWN}) {
    EXPECT_TRUE(endsFullScreenSaver(origin, message, 0, 0)) << "message " << message;
  }
  // The WParam of WM_ACTIVATEAPP is zero when the application loses activation and nonzero when it
  // gains it, so only zero ends the saver.
  EXPECT_TRUE(endsFullScreenSaver(origin, WM_ACTIVATEAPP, 0, 0));
  EXPECT_FALSE(endsFullScreenSaver(origin, WM_ACTIVATEAPP, 1, 0)) << "activation itself";
}

struct PowerCase {
  WParam event;
  const char* what;
  bool ends;
};

// The event code arrives in the WParam. Query suspend has the code 0, so zero must be treated as
// an event and not as the absence of one.
TEST(SaverEndRules, OnlyASuspendEndsTheSaverAmongThePowerEvents) {
  // A laptop on battery reports its status every few minutes; only the
  // system going to sleep is a reason to stop.
  const PowerCase cases[] = {
      {0x0000, "query suspend", true},     {0x0004, "suspend", true},
      {0x0007, "resume suspend", false},   {0x000A, "power status change", false},
      {0x0012, "resume automatic", false}, {0x8013, "power setting change", false},
  };
  for (const PowerCase& power : cases) {
    EXPECT_EQ(endsFullScreenSaver({0, 0}, WM_POWERBROADCAST, power.event, 0), power.ends) << power.what;
  }
}

TEST(SaverEndRules, TheFrameLoopsOwnMessagesLeaveTheSaverRunning) {
  for (Message message : {WM_CREATE, WM_PAINT, WM_TIMER, WM_ERASEBKGND, WM_CLOSE}) {
    EXPECT_FALSE(endsFullScreenSaver({0, 0}, message, 0, 0)) << "message " << message;
  }
}

// One step of a pointer's story: the window placed or shown, or a position
// reported, and whether that position reaches the end rules.
struct PointerStep {
  // The coordinates and counts matter only for At. Because counts defaults to false, an At step
  // written without it expects the position to be ignored.
  enum { Placed, Answered, Shown, At } what;
  int x = 0;
  int y = 0;
  bool counts = false;
};

struct PointerStory {
  const char* name;
  std::vector<PointerStep> steps;
  PointerOrigin origin;
};

// Until the window is shown, each position replaces the origin. A position reported between
// placement and answer is provisional: from 312,192 the first move to 317,216 is 5 + 24 = 29 away,
// so it becomes the new origin and does not count. From 300,200 the move to 304,200 is within the
// slack, so it counts and the origin stays for good.
TEST(PointerRule, MeasuresFromThePositionKnownWhenTheWindowIsShown) {
  using Step = PointerStep;
  const PointerStory stories[] = {
      {"the last position before the window shows",
       {{Step::At, 10, 10}, {Step::At, 40, 30}, {Step::Shown}, {Step::At, 42, 31, true}},
       {40, 30}},
      {"the first position after it when none came before",
       {{Step::Shown}, {Step::At, 7, 9}, {Step::At, 12, 9, true}},
       {7, 9}},
      {"positions while the window is placed anew do not count",
       {{Step::At, 5, 5},
        {Step::Shown},
        {Step::Placed},
        {Step::Answered},
        {Step::At, 300, 200},
        {Step::At, 310, 200},
        {Step::Shown},
        {Step::At, 311, 200, true}},
       {310, 200}},
      {"a position from before the window answered its placement gives way to one far from it",
       {{Step::At, 5, 5},
        {Step::Placed},
        {Step::At, 312, 192},
        {Step::Answered},
        {Step::Shown},
        {Step::At, 317, 216},
        {Step::At, 321, 216, true}},
       {317, 216}},
      {"and stays when the first move after is within the slack",
       {{Step::Placed},
        {Step::At, 300, 200},
        {Step::Answered},
        {Step::Shown},
        {Step::At, 304, 200, true},
        {Step::At, 320, 200, true}},
       {300, 200}},
  };
  for (const PointerStory& story : stories) {
    // Each story needs a fresh rule, since the state left by one would shift the origin of the
    // next.
    PointerRule rule;
    for (const PointerStep& step : story.steps) {
      switch (step.what) {
        case Step::Placed:
          pointerWindowPlaced(rule);
          break;
        case Step::Answered:
          pointerWindowAnswered(rule);
          break;
        case Step::Shown:
          pointerWindowShown(rule);
          break;
        case Step::At:
          // A position that counts need not end the saver: 42,31 counts against 40,30, yet it is
          // only 3 away.
          EXPECT_EQ(pointerReported(rule, step.x, step.y), step.counts) << story.name;
          break;
      }
    }
    EXPECT_TRUE(rule.originKnown) << story.name;
    EXPECT_EQ(rule.origin.x, story.origin.x) << story.name;
    EXPECT_EQ(rule.origin.y, story.origin.y) << story.name;
  }
}

}  // namespace
