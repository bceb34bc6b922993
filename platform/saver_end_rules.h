// The rules that end a full-screen saver: the default handling of its input,
// activation and power messages.
#pragma once

#include "platform/messages.h"

// Where the pointer stood when the saver window was made; a move ends the
// saver once it has gone more than kPointerSlack pixels (|dx| + |dy|) away.
struct PointerOrigin {
  int x = 0;
  int y = 0;
};

constexpr int kPointerSlack = 4;

// The wParam of WM_POWERBROADCAST when the system asks whether it may
// suspend, and when it is about to suspend. The other power events (battery
// status, power settings, resume) leave the saver running.
constexpr WParam kPowerQuerySuspend = 0x0000;
constexpr WParam kPowerSuspend = 0x0004;

// The pointer position a mouse message carries: x in the low 16 bits of
// lParam, y in the next 16, both signed.
constexpr LParam pointerLParam(int x, int y) {
  return static_cast<LParam>((static_cast<unsigned>(y) & 0xFFFFu) << 16 | (static_cast<unsigned>(x) & 0xFFFFu));
}

// True when `message` ends a full-screen saver: a key, any mouse button, a
// pointer move beyond the slack, the loss of activation or a suspend.
bool endsFullScreenSaver(const PointerOrigin& origin, Message message, WParam wParam, LParam lParam);
