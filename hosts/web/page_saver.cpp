#include "hosts/web/page_saver.h"

#include <emscripten/emscripten.h>

#include <optional>

#include "platform/messages.h"
#include "platform/saver_end_rules.h"

namespace {

// The browser tells a page where the pointer is only when it moves, so the
// first position seen in full screen stands where the native saver takes
// the position at the window's creation.
std::optional<PointerOrigin> origin;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void pageSaverBegin() { origin.reset(); }

EMSCRIPTEN_KEEPALIVE bool pageSaverInputEnds(int kind, int x, int y) {
  switch (kind) {
    case 0:
      return endsFullScreenSaver(PointerOrigin{}, WM_KEYDOWN, 0, 0);
    case 1:
      return endsFullScreenSaver(PointerOrigin{}, WM_LBUTTONDOWN, 0, pointerLParam(x, y));
    case 3:
      return endsFullScreenSaver(PointerOrigin{}, WM_MOUSEWHEEL, 0, pointerLParam(x, y));
    default:
      if (!origin) {
        origin = PointerOrigin{x, y};
        return false;
      }
      return endsFullScreenSaver(*origin, WM_MOUSEMOVE, 0, pointerLParam(x, y));
  }
}
}
