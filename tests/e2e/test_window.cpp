// A plain X11 window for the end-to-end tests, standing for the program
// whose window a preview or a daemon hands to the saver. It prints its
// window id in decimal and lives until it is killed, which takes the window
// with it. Its size may carry a place on the screen, WIDTHxHEIGHT+X+Y, where
// it stays when no window manager moves it. With --active it names itself
// the active window on the root window, as a window manager would.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

int main(int argc, char** argv) {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  const int fields = argc < 2 ? 0 : std::sscanf(argv[1], "%dx%d+%d+%d", &width, &height, &x, &y);
  if ((fields != 2 && fields != 4) || width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: tazuneko_test_window WIDTHxHEIGHT[+X+Y] [--active] [TITLE]\n");
    return 2;
  }
  const char* title = "Test Window";
  bool active = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--active") == 0) {
      active = true;
    } else {
      title = argv[i];
    }
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "tazuneko_test_window: cannot open the display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  // Black, so that whatever the saver draws stands out against it.
  const std::uint32_t background = screen->black_pixel;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(std::strlen(title)), title);
  xcb_map_window(connection, window);
  if (active) {
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (atom != nullptr) {
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &window);
      std::free(atom);
    }
  }
  // A round trip: the window exists and is mapped before its id is told.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  std::printf("%u\n", window);
  std::fflush(stdout);
  for (;;) pause();
}
