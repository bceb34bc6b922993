#include "hosts/wayland/wayland_input.h"

#include <wayland-client.h>

namespace {

// The mouse buttons as the kernel's input events number them.
constexpr std::uint32_t kButtonLeft = 0x110;
constexpr std::uint32_t kButtonRight = 0x111;
constexpr std::uint32_t kButtonMiddle = 0x112;

}  // namespace

WaylandInput translateButton(std::uint32_t button, std::uint32_t state) {
  if (state != WL_POINTER_BUTTON_STATE_PRESSED) return {};
  const Message message = button == kButtonLeft     ? WM_LBUTTONDOWN
                          : button == kButtonRight  ? WM_RBUTTONDOWN
                          : button == kButtonMiddle ? WM_MBUTTONDOWN
                                                    : WM_XBUTTONDOWN;
  return {true, message, 0};
}

WaylandInput translateKey(std::uint32_t key, std::uint32_t state) {
  // Only a press counts: the release of the key that started the saver (or
  // one held through its start) must not end it.
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return {};
  return {true, WM_KEYDOWN, key};
}

WaylandInput translateAxis() { return {true, WM_MOUSEWHEEL, 0}; }

int screenPixels(std::int32_t fixedPosition, int deviceScale) {
  // Whole screen pixels, rounded down, also left of and above the surface.
  const std::int64_t scaled = static_cast<std::int64_t>(fixedPosition) * deviceScale;
  return static_cast<int>(scaled >= 0 ? scaled / 256 : -((-scaled + 255) / 256));
}
