/*
 * Decides which messages end a full-screen saver and from where pointer travel is measured.
 * Placing the window forgets earlier positions, reports record the latest one, and showing the
 * window makes that the origin. Later reports that return true are then judged by
 * endsFullScreenSaver.
 */
#include "platform/saver_end_rules.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool beyondSlack(const PointerOrigin& origin, int x, int y) {
  return std::abs(x - origin.x) + std::abs(y - origin.y) > kPointerSlack;
}

}  // namespace

bool endsFullScreenSaver(const PointerOrigin& origin, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_XBUTTONDOWN:
      return true;
    case WM_POWERBROADCAST:
      return wParam == kPowerQuerySuspend || wParam == kPowerSuspend;
    case WM_ACTIVATEAPP:
      return wParam == 0;
    case WM_MOUSEMOVE: {
      // The 16-bit cast restores the sign, so 0xFFFF becomes -1.
      const int x = static_cast<std::int16_t>(lParam & 0xFFFF);
      const int y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
      return beyondSlack(origin, x, y);
    }
    default:
      return false;
  }
}

void pointerWindowPlaced(PointerRule& rule) {
  rule.shown = false;
  rule.answerPending = true;
  rule.originKnown = false;
  rule.lastKnown = false;
}

void pointerWindowAnswered(PointerRule& rule) { rule.answerPending = false; }

void pointerWindowShown(PointerRule& rule) {
  rule.shown = true;
  rule.originKnown = rule.lastKnown;
  rule.originProvisional = rule.lastProvisional;
  rule.origin = rule.last;
}

bool pointerReported(PointerRule& rule, int x, int y) {
  rule.last = {x, y};
  rule.lastKnown = true;
  rule.lastProvisional = rule.answerPending;
  if (!rule.shown) return false;
  if (!rule.originKnown || (rule.originProvisional && beyondSlack(rule.origin, x, y))) {
    rule.originKnown = true;
    rule.originProvisional = false;
    rule.origin = rule.last;
    return false;
  }
  // A position within the slack confirms a provisional origin. From then on a jump counts as a
  // move and no longer replaces the origin.
  rule.originProvisional = false;
  return true;
}
