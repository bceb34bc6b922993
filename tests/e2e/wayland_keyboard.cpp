// A keyboard for the end-to-end tests on a compositor with no input devices.
// It adds one virtual keyboard to the compositor's first seat and keeps it
// for its whole life, as a real keyboard is there before any program opens:
// a client that starts later binds it with its seat, and gets its keymap and
// the keyboard focus the way it would with a real one. A keyboard made anew
// for each key (as a one-shot typing tool does) races with the client, which
// learns of it only after the compositor has already sent the press.
//
// It prints "ready" once the compositor knows the keyboard and its keymap,
// then reads key names from stdin, one a line, and types each (a press and a
// release); after the compositor has taken both it prints "typed NAME". An
// unknown name prints "unknown NAME". It ends at the end of stdin or when the
// compositor goes away.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <wayland-client.h>

#include "virtual-keyboard-protocol.h"
#include "virtual_input_globals.h"

namespace {

// The compositor and the client compile the same full US layout from the
// system's keyboard descriptions, so key codes are those of evdev.
constexpr std::string_view kKeymap =
    "xkb_keymap {\n"
    "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
    "  xkb_types { include \"complete\" };\n"
    "  xkb_compat { include \"complete\" };\n"
    "  xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
    "};\n";

struct KeyName {
  std::string_view name;
  std::uint32_t code;  // evdev key code
};

constexpr KeyName kKeys[] = {
    {"Escape", 1}, {"Tab", 15},    {"Return", 28}, {"space", 57}, {"Up", 103},
    {"Left", 105}, {"Right", 106}, {"Down", 108},  {"a", 30},     {"q", 16},
};

constexpr std::uint32_t kKeymapFormatXkbV1 = 1;
constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kPressed = 1;

std::uint32_t milliseconds() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The keymap goes to the compositor as a file it maps, NUL included.
bool sendKeymap(zwp_virtual_keyboard_v1* keyboard) {
  int fd = memfd_create("tazuneko-keymap", MFD_CLOEXEC);
  if (fd < 0) return false;
  const std::size_t size = kKeymap.size() + 1;
  std::string text(kKeymap);
  bool written = write(fd, text.c_str(), size) == static_cast<ssize_t>(size);
  if (written) zwp_virtual_keyboard_v1_keymap(keyboard, kKeymapFormatXkbV1, fd, static_cast<std::uint32_t>(size));
  close(fd);
  return written;
}

const KeyName* findKey(std::string_view name) {
  for (const KeyName& key : kKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

// Types one key and reports it once the compositor has answered a round
// trip after the release, so the caller knows both reached the seat.
bool typeLine(wl_display* display, zwp_virtual_keyboard_v1* keyboard, std::string_view line) {
  const KeyName* key = findKey(line);
  if (key == nullptr) {
    std::printf("unknown %.*s\n", static_cast<int>(line.size()), line.data());
  } else {
    zwp_virtual_keyboard_v1_key(keyboard, milliseconds(), key->code, kPressed);
    zwp_virtual_keyboard_v1_key(keyboard, milliseconds(), key->code, kReleased);
    if (wl_display_roundtrip(display) < 0) return false;
    std::printf("typed %.*s\n", static_cast<int>(line.size()), line.data());
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("wayland_keyboard: no Wayland compositor\n", stderr);
    return 1;
  }
  VirtualInputGlobals globals;
  if (!bindVirtualInputGlobals(display, zwp_virtual_keyboard_manager_v1_interface, globals)) {
    std::fputs("wayland_keyboard: the compositor offers no virtual keyboard\n", stderr);
    return 1;
  }
  zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
      static_cast<zwp_virtual_keyboard_manager_v1*>(globals.manager), globals.seat);
  if (!sendKeymap(keyboard) || wl_display_roundtrip(display) < 0) {
    std::fputs("wayland_keyboard: the keymap did not reach the compositor\n", stderr);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);

  // Lines are read by hand, not through stdio, so that poll sees every byte
  // that has not been handled yet.
  std::string pending;
  pollfd watched[2] = {{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0},
                       {.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0}};
  while (true) {
    if (wl_display_flush(display) < 0) return 1;
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (watched[1].revents != 0 && wl_display_dispatch(display) < 0) return 0;
    if (watched[0].revents == 0) continue;
    char buffer[256];
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      if (!typeLine(display, keyboard, std::string_view(pending).substr(0, end))) return 0;
    }
  }
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
