#include "hosts/wayland/window_frame.h"

#include <utility>

#if TAZUNEKO_HAS_LIBDECOR

#include <wayland-client.h>

#include <libdecor.h>

struct WindowDecorations {
  libdecor* context = nullptr;
  std::function<void(const std::string&)> failed;
};

struct WindowFrame {
  libdecor_frame* frame = nullptr;
  // The size last given to the content, kept where the compositor leaves
  // the size to the window.
  int width = 0;
  int height = 0;
  WindowFrameEvents events;
};

namespace {

// libdecor names only the context in a fault, and a program opens one
// context: the decorations of that one hear it.
WindowDecorations* openedDecorations = nullptr;

// The interfaces hold reserved slots for later versions, left empty.
libdecor_interface decorationsInterface = [] {
  // Value-initialised, so each slot not assigned below stays null.
  libdecor_interface interface {};
  interface.error = [](libdecor*, libdecor_error, const char* message) {
    if (openedDecorations != nullptr && openedDecorations->failed) openedDecorations->failed(message);
  };
  return interface;
}();

libdecor_frame_interface frameInterface = [] {
  libdecor_frame_interface interface {};
  interface.configure = [](libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    auto* window = static_cast<WindowFrame*>(data);
    int width = 0;
    int height = 0;
    // If either dimension is missing or not positive, both fall back to the remembered size: a
    // frame made at 800 x 600 and configured without a size stays 800 x 600.
    if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) || width <= 0 || height <= 0) {
      width = window->width;
      height = window->height;
    }
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    libdecor_configuration_get_window_state(configuration, &state);
    libdecor_state* answer = libdecor_state_new(width, height);
    // The commit comes before the configured event, so the host hears of a size that has already
    // been answered.
    libdecor_frame_commit(frame, answer, configuration);
    libdecor_state_free(answer);
    window->width = width;
    window->height = height;
    window->events.configured(width, height, static_cast<std::uint32_t>(state));
  };
  interface.close = [](libdecor_frame*, void* data) { static_cast<WindowFrame*>(data)->events.closeRequested(); };
  interface.commit = [](libdecor_frame*, void* data) { static_cast<WindowFrame*>(data)->events.commitNeeded(); };
  interface.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
  return interface;
}();

}  // namespace

void CloseWindowDecorations::operator()(WindowDecorations* decorations) const {
  // Cleared before the context goes, and only if it still points here, so that a later fault
  // cannot reach deleted decorations.
  if (openedDecorations == decorations) openedDecorations = nullptr;
  libdecor_unref(decorations->context);
  delete decorations;
}

WindowDecorationsHandle openWindowDecorations(wl_display* display, std::function<void(const std::string&)> failed) {
  WindowDecorationsHandle decorations(new WindowDecorations{nullptr, std::move(failed)});
  decorations->context = libdecor_new(display, &decorationsInterface);
  if (decorations->context == nullptr) {
    // Released from the handle first, because its deleter would pass the null context to
    // libdecor_unref.
    delete decorations.release();
    return nullptr;
  }
  openedDecorations = decorations.get();
  return decorations;
}

int windowDecorationsFd(WindowDecorations& decorations, wl_display* display) {
  const int fd = libdecor_get_fd(decorations.context);
  // The same descriptor gives -1, so the host's loop does not watch the display's connection
  // twice.
  return fd == wl_display_get_fd(display) ? -1 : fd;
}

// A timeout of 0 handles what is there without blocking the host's loop.
void dispatchWindowDecorations(WindowDecorations& decorations) { libdecor_dispatch(decorations.context, 0); }

void CloseWindowFrame::operator()(WindowFrame* frame) const {
  libdecor_frame_unref(frame->frame);
  delete frame;
}

WindowFrameHandle frameWindow(WindowDecorations& decorations, wl_surface* surface, const char* title, const char* appId,
                              int width, int height, WindowFrameEvents events) {
  // On the heap because libdecor gets this address as the callbacks' data, so it must stay put
  // until the frame is unreferenced.
  auto* window = new WindowFrame{nullptr, width, height, std::move(events)};
  window->frame = libdecor_decorate(decorations.context, surface, &frameInterface, window);
  if (window->frame == nullptr) {
    delete window;
    return nullptr;
  }
  // The handle takes over only once the frame exists, since its deleter unreferences that frame.
  WindowFrameHandle handle(window);
  libdecor_frame_set_title(window->frame, title);
  libdecor_frame_set_app_id(window->frame, appId);
  // Mapped last, so the title and app id are set before the window appears.
  libdecor_frame_map(window->frame);
  return handle;
}

#else

// Built without libdecor: no window is framed, and the host keeps its plain
// toplevel.

struct WindowDecorations {};
struct WindowFrame {};

void CloseWindowDecorations::operator()(WindowDecorations* decorations) const { delete decorations; }
void CloseWindowFrame::operator()(WindowFrame* frame) const { delete frame; }

WindowDecorationsHandle openWindowDecorations(wl_display*, std::function<void(const std::string&)>) { return nullptr; }
int windowDecorationsFd(WindowDecorations&, wl_display*) { return -1; }
void dispatchWindowDecorations(WindowDecorations&) {}
WindowFrameHandle frameWindow(WindowDecorations&, wl_surface*, const char*, const char*, int, int, WindowFrameEvents) {
  return nullptr;
}

#endif
