// A pointer for the end-to-end tests on a compositor with no input devices:
// it adds a virtual pointer to the compositor's first seat, so that the
// seat offers a pointer and the compositor's own cursor commands reach the
// clients, prints "ready" and lives until it is stopped or the compositor
// goes away.
#include <cstdint>
#include <cstdio>

#include <wayland-client.h>

#include "wlr-virtual-pointer-protocol.h"
#include "virtual_input_globals.h"

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("wayland_pointer: no Wayland compositor\n", stderr);
    return 1;
  }
  VirtualInputGlobals globals;
  if (!bindVirtualInputGlobals(display, zwlr_virtual_pointer_manager_v1_interface, globals)) {
    std::fputs("wayland_pointer: the compositor offers no virtual pointer\n", stderr);
    return 1;
  }
  zwlr_virtual_pointer_manager_v1_create_virtual_pointer(static_cast<zwlr_virtual_pointer_manager_v1*>(globals.manager),
                                                         globals.seat);
  wl_display_roundtrip(display);
  std::puts("ready");
  std::fflush(stdout);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
