// Times the frames a program shows on the X display: every change to the
// root window's pixels (its children's included) is a DAMAGE report, taken
// back at once so that the next change reports again. A frame sent as
// several rectangles reports several times within a few milliseconds, so
// reports closer than kSameFrameMs to the frame before count as that frame.
// Waits for the first change, then prints the server time of each frame, in
// milliseconds, one a line, for the seconds given.
//   tazuneko_frame_counter SECONDS
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

constexpr long kSameFrameMs = 30;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tazuneko_frame_counter SECONDS\n", stderr);
    return 2;
  }
  const long window = std::strtol(argv[1], nullptr, 10) * 1000;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fputs("tazuneko_frame_counter: cannot open the display\n", stderr);
    return 1;
  }
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_damage_id);
  if (extension == nullptr || !extension->present) {
    std::fputs("tazuneko_frame_counter: the server has no DAMAGE extension\n", stderr);
    return 1;
  }
  std::unique_ptr<xcb_damage_query_version_reply_t, FreeReply> version(
      xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_damage_damage_t damage = xcb_generate_id(connection);
  xcb_damage_create(connection, damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  xcb_flush(connection);
  const std::uint8_t notify = extension->first_event + XCB_DAMAGE_NOTIFY;
  long first = -1;
  long last = 0;
  while (true) {
    std::unique_ptr<xcb_generic_event_t, FreeReply> event(xcb_wait_for_event(connection));
    if (!event) break;
    if ((event->response_type & 0x7F) != notify) continue;
    const auto* report = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
    xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
    xcb_flush(connection);
    const long now = static_cast<long>(report->timestamp);
    if (first < 0)
      first = now;
    else if (now - last < kSameFrameMs)
      continue;
    if (now - first > window) break;
    std::printf("%ld\n", now);
    last = now;
  }
  xcb_disconnect(connection);
  return 0;
}
