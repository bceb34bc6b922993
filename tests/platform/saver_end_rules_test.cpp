#include "platform/saver_end_rules.h"

#include <gtest/gtest.h>

namespace {

struct MoveCase {
  int x;
  int y;
  bool ends;
};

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
  EXPECT_TRUE(endsFullScreenSaver({0, 0}, WM_MOUSEMOVE, 0, pointerLParam(-3, -2)));
}

TEST(SaverEndRules, KeysButtonsAndDeactivationEndTheSaver) {
  const PointerOrigin origin{10, 10};
  for (Message message : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN, WM_MOUSEWHEEL, WM_XBUTTONDOWN}) {
    EXPECT_TRUE(endsFullScreenSaver(origin, message, 0, 0)) << "message " << message;
  }
  EXPECT_TRUE(endsFullScreenSaver(origin, WM_ACTIVATEAPP, 0, 0));
  EXPECT_FALSE(endsFullScreenSaver(origin, WM_ACTIVATEAPP, 1, 0)) << "activation itself";
}

struct PowerCase {
  WParam event;
  const char* what;
  bool ends;
};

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

}  // namespace
