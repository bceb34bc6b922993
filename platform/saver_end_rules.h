// The rules that end a full-screen saver: the default handling of its input,
// activation and power messages.
#pragma once

#include "platform/messages.h"

// Where the pointer stood when the saver started; a move ends the saver
// once it has gone more than kPointerSlack screen pixels (|dx| + |dy|) away.
struct PointerOrigin {
  int x = 0;
  int y = 0;
};

constexpr int kPointerSlack = 4;

// Where the slack of one saver window is measured from. The window system
// reports pointer positions in screen pixels of the window. Until the window
// is shown where it was last placed (made, resized, made full screen), a
// position says only where the pointer stands. Once it is shown, the origin
// is the last position known, or the first that comes after when none is
// known; from then on every position is a move measured from that origin.
// A position reported before the window answered its placement may still be
// counted from where the window stood before: the first position after the
// window shows that lies beyond the slack from such an origin takes its
// place instead of ending the saver.
struct PointerRule {
  bool shown = false;
  bool answerPending = false;
  bool originKnown = false;
  bool originProvisional = false;
  PointerOrigin origin;
  bool lastKnown = false;
  bool lastProvisional = false;
  PointerOrigin last;
};

// The window is being placed anew: positions count as moves again only once
// it is shown.
void pointerWindowPlaced(PointerRule& rule);
// The window's answer to its placement has gone out: positions from now on
// are counted from its new place.
void pointerWindowAnswered(PointerRule& rule);
// The window is shown where it was last placed.
void pointerWindowShown(PointerRule& rule);
// The window system reports the pointer at (x, y). True when this is a move
// the end rules are to judge against the rule's origin.
bool pointerReported(PointerRule& rule, int x, int y);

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
