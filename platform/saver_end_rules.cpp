#include "platform/saver_end_rules.h"

#include <cstdint>
#include <cstdlib>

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
      const int x = static_cast<std::int16_t>(lParam & 0xFFFF);
      const int y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
      return std::abs(x - origin.x) + std::abs(y - origin.y) > kPointerSlack;
    }
    default:
      return false;
  }
}
