// What a virtual input device of the end-to-end tests is made from: the
// compositor's first seat and the manager that adds the device to it.
#pragma once

#include <cstdint>
#include <cstring>

#include <wayland-client.h>

struct VirtualInputGlobals {
  wl_seat* seat = nullptr;
  void* manager = nullptr;
};

// Binds the first seat and the manager of `managerInterface` (version 1
// each); false when the compositor offers either not.
inline bool bindVirtualInputGlobals(wl_display* display, const wl_interface& managerInterface,
                                    VirtualInputGlobals& globals) {
  struct Wanted {
    const wl_interface* manager;
    VirtualInputGlobals* globals;
  };
  static const wl_registry_listener listener = {
      .global =
          [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
            auto* wanted = static_cast<Wanted*>(data);
            if (std::strcmp(interface, wl_seat_interface.name) == 0 && wanted->globals->seat == nullptr) {
              wanted->globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            } else if (std::strcmp(interface, wanted->manager->name) == 0) {
              wanted->globals->manager = wl_registry_bind(registry, name, wanted->manager, 1);
            }
          },
      .global_remove = [](void*, wl_registry*, std::uint32_t) {},
  };
  Wanted wanted{&managerInterface, &globals};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &wanted);
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  return globals.seat != nullptr && globals.manager != nullptr;
}
