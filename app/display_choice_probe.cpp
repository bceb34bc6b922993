#include "app/display_choice_probe.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

void syncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kSyncListener = {syncDone};

enum class Answer { Done, Failed, TimedOut };

// Runs the connection's events until the round trip is done, the
// connection fails, or the deadline passes.
Answer awaitRoundTrip(wl_display* display, const bool& done, Clock::time_point deadline) {
  while (!done) {
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return Answer::Failed;
      if (done) return Answer::Done;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return Answer::Failed;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watched{wl_display_get_fd(display), POLLIN, 0};
    const int ready = left > 0 ? poll(&watched, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) {
      wl_display_cancel_read(display);
      continue;
    }
    if (ready <= 0) {
      wl_display_cancel_read(display);
      return ready == 0 ? Answer::TimedOut : Answer::Failed;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return Answer::Failed;
  }
  return Answer::Done;
}

}  // namespace

bool waylandCompositorAnswers(std::chrono::milliseconds limit) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  const std::unique_ptr<wl_display, void (*)(wl_display*)> display(wl_display_connect(nullptr), wl_display_disconnect);
  if (!display) return false;
  // The registry request makes the first message longer than any header a
  // socket of another protocol waits for, so that such a socket answers (or
  // hangs up) instead of waiting for more.
  const std::unique_ptr<wl_registry, void (*)(wl_registry*)> registry(wl_display_get_registry(display.get()),
                                                                      wl_registry_destroy);
  const std::unique_ptr<wl_callback, void (*)(wl_callback*)> callback(wl_display_sync(display.get()),
                                                                      wl_callback_destroy);
  bool done = false;
  wl_callback_add_listener(callback.get(), &kSyncListener, &done);
  return awaitRoundTrip(display.get(), done, Clock::now() + limit) != Answer::Failed;
}
