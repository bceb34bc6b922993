#include "hosts/x11/live_host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/event_loop/end_signal_watch.h"
#include "hosts/event_loop/event_loop.h"
#include "hosts/event_loop/scene_timers.h"
#include "hosts/live/live_saver.h"
#include "hosts/system_sleep/sleep_watch.h"
#include "hosts/x11/window_icon.h"
#include "hosts/x11/x11_display.h"
#include "hosts/x11/xcb_input.h"
#include "platform/frame_scale.h"
#include "platform/resources.h"
#include "platform/saver_end_rules.h"
#include "saver/scene_limits.h"

namespace {

// Size of the window --window opens.
constexpr int kOwnWindowWidth = 800;
constexpr int kOwnWindowHeight = 600;
// Another client may hold the keyboard or pointer for a moment when the
// saver starts; the grabs are tried again this often, this many times.
constexpr std::chrono::milliseconds kGrabRetry{100};
constexpr int kGrabAttempts = 20;
// Monitors declared or removed by a client (RandR's SetMonitor) send no
// event; the full-screen saver looks at the monitors this often.
constexpr std::chrono::milliseconds kMonitorPoll{1000};

// A window in a message: as the user wrote it, else in hex.
std::string windowName(const std::string& written, unsigned long window) {
  if (!written.empty()) return written;
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

void setTitle(xcb_connection_t* connection, xcb_window_t window, const char* title) {
  const auto length = static_cast<std::uint32_t>(std::strlen(title));
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, length, title);
}

// A cursor with no visible pixel.
xcb_cursor_t makeInvisibleCursor(const XDisplay& display) {
  xcb_connection_t* connection = display.connection;
  const xcb_pixmap_t pixmap = xcb_generate_id(connection);
  xcb_create_pixmap(connection, 1, pixmap, display.screen->root, 1, 1);
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  const std::uint32_t foreground = 0;
  xcb_create_gc(connection, gc, pixmap, XCB_GC_FOREGROUND, &foreground);
  const xcb_rectangle_t whole{0, 0, 1, 1};
  xcb_poly_fill_rectangle(connection, pixmap, gc, 1, &whole);
  const xcb_cursor_t cursor = xcb_generate_id(connection);
  xcb_create_cursor(connection, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_gc(connection, gc);
  xcb_free_pixmap(connection, pixmap);
  return cursor;
}

// Where one scene's frames go: its part of the window, through a presenter
// of its own.
class X11ScenePort final : public LoopScenePort {
 public:
  X11ScenePort(EventLoop& loop, LiveScene& scene, const XDisplay& display, const PresentTarget& target,
               const bool& drawable)
      : LoopScenePort(loop, scene), presenter_(display, target), drawable_(drawable) {}

  SceneBuffer takeBuffer(int width, int height) override { return presenter_.take(width, height, enlargedScale_); }
  void present(const Bitmap&, const std::vector<PixelRect>& changed) override {
    if (drawable_) presenter_.present(changed);
  }
  // The server enlarges the scene's frames where it can, which spares the
  // copy of every enlarged pixel into the buffer and out of it again.
  bool enlargesFrames(int scale) override {
    enlargedScale_ = presenter_.enlarges(scale) ? scale : 1;
    return enlargedScale_ > 1;
  }
  void presentEnlarged(const Bitmap&, const std::vector<PixelRect>& changed, const EnlargedView& view) override {
    if (drawable_) presenter_.presentEnlarged(changed, view);
  }

 private:
  FramePresenter presenter_;
  const bool& drawable_;
  // The scale the server enlarges this paint's frame by, 1 for none.
  int enlargedScale_ = 1;
};

class LiveWindowHost {
 public:
  LiveWindowHost(const XDisplay& display, const LiveTarget& target, WindowProc procedure)
      : display_(display),
        connection_(display.connection),
        target_(target),
        loop_(eventLoop_, [this] { endSaver(false); }),
        saver_(loop_, procedure, programResources(), target.kind == LiveTargetKind::FullScreen),
        grabRetry_(eventLoop_,
                   [this] {
                     if (!saver_.ending()) takeInput();
                   }),
        window_(saver_, [this](LiveScene& scene) {
          const PresentTarget present{drawable_, gc_, depth_, visual_, scene.layout().rect.x, scene.layout().rect.y};
          return std::make_unique<X11ScenePort>(eventLoop_, scene, display_, present, windowExists_);
        }) {}
  LiveWindowHost(const LiveWindowHost&) = delete;
  LiveWindowHost& operator=(const LiveWindowHost&) = delete;

  // Makes or checks the window to draw on. On failure returns the exit code
  // and sets `error`.
  std::optional<int> open(std::string& error);
  int run();

 private:
  // Full screen, and the bare root window, run a scene on each monitor.
  bool coversMonitors() const {
    return target_.kind == LiveTargetKind::FullScreen ||
           (target_.kind == LiveTargetKind::ForeignWindow && target_.window == 0);
  }
  bool ownsWindow() const { return target_.kind != LiveTargetKind::ForeignWindow; }
  std::vector<SceneLayout> sceneLayouts() const;
  void monitorsChanged();
  std::optional<int> checkPixelFormat(std::uint8_t depth, xcb_visualid_t visual, std::string& error);
  void createFullScreenWindow();
  void createPreviewWindow(const WindowShape& parent);
  void createOwnWindow();
  void readEvents();
  void handleEvent(const xcb_generic_event_t* event);
  void handleInput(const XcbInput& input);
  void handleConfigure(const xcb_configure_notify_event_t& event);
  void takeInput();
  // Ends the saver: WM_DESTROY to each scene, then the window itself goes.
  // `windowGone` says the window to draw on no longer exists.
  void endSaver(bool windowGone);

  const XDisplay& display_;
  xcb_connection_t* connection_;
  LiveTarget target_;
  // First, so that every timer and watch of the members after it goes
  // before the loop does.
  EventLoop eventLoop_;
  LoopSaverLoop loop_;
  LiveSaver saver_;
  LoopTimer grabRetry_;

  xcb_window_t drawable_ = 0;  // the window frames go to
  xcb_window_t watched_ = 0;   // the preview's parent, whose end is ours
  std::uint8_t depth_ = 0;
  xcb_visualid_t visual_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_cursor_t cursor_ = 0;
  xcb_atom_t deleteWindowAtom_ = XCB_ATOM_NONE;
  int windowWidth_ = 0;
  int windowHeight_ = 0;
  int grabAttemptsLeft_ = kGrabAttempts;

  // The window still exists, so frames may go to it.
  bool windowExists_ = true;
  bool connectionLost_ = false;
  // What the server last said of the window: unmapped, or wholly covered.
  bool unmapped_ = false;
  bool obscured_ = false;
  // Last, so that its scenes end before what they draw with goes.
  LiveWindow window_;
};

std::optional<int> LiveWindowHost::checkPixelFormat(std::uint8_t depth, xcb_visualid_t visual, std::string& error) {
  if (takesBitmapPixels(display_, depth, visual)) return std::nullopt;
  error = "the window's pixel format is not 24-bit true colour with 32 bits per pixel";
  // A preview window that cannot be drawn on is an unusable argument, like
  // one that does not exist.
  return target_.kind == LiveTargetKind::Preview ? 255 : 1;
}

std::optional<int> LiveWindowHost::open(std::string& error) {
  const xcb_screen_t& screen = *display_.screen;
  switch (target_.kind) {
    case LiveTargetKind::FullScreen:
    case LiveTargetKind::OwnWindow:
      if (auto failure = checkPixelFormat(screen.root_depth, screen.root_visual, error)) return failure;
      depth_ = screen.root_depth;
      visual_ = screen.root_visual;
      if (target_.kind == LiveTargetKind::FullScreen) {
        createFullScreenWindow();
      } else {
        createOwnWindow();
      }
      break;
    case LiveTargetKind::Preview: {
      WindowShape parent;
      if (!queryWindowShape(display_, static_cast<xcb_window_t>(target_.window), parent)) {
        error = "the preview window " + windowName(target_.windowText, target_.window) + " does not exist";
        return 255;
      }
      if (auto failure = checkPixelFormat(parent.depth, parent.visual, error)) return failure;
      depth_ = parent.depth;
      visual_ = parent.visual;
      createPreviewWindow(parent);
      break;
    }
    case LiveTargetKind::ForeignWindow: {
      const xcb_window_t target = target_.window != 0 ? static_cast<xcb_window_t>(target_.window) : screen.root;
      WindowShape shape;
      if (!queryWindowShape(display_, target, shape)) {
        error = "the window " + windowName(target_.windowText, target) + " does not exist";
        return 255;
      }
      if (auto failure = checkPixelFormat(shape.depth, shape.visual, error)) return failure;
      depth_ = shape.depth;
      visual_ = shape.visual;
      drawable_ = target;
      windowWidth_ = shape.width;
      windowHeight_ = shape.height;
      const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_change_window_attributes(connection_, drawable_, XCB_CW_EVENT_MASK, &events);
      break;
    }
  }
  if (coversMonitors()) watchMonitors(display_);
  gc_ = xcb_generate_id(connection_);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(connection_, gc_, drawable_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  return std::nullopt;
}

void LiveWindowHost::createFullScreenWindow() {
  const xcb_screen_t& screen = *display_.screen;
  // The window covers the screen from the moment it is made: where the
  // pointer stands now is where the slack is measured from.
  if (auto pointer =
          owned(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, screen.root), nullptr))) {
    pointerReported(window_.pointer(), pointer->root_x, pointer->root_y);
  }
  pointerWindowShown(window_.pointer());
  cursor_ = makeInvisibleCursor(display_);
  windowWidth_ = screen.width_in_pixels;
  windowHeight_ = screen.height_in_pixels;
  drawable_ = xcb_generate_id(connection_);
  // No background: the server never clears the window, only frames reach it.
  // Override-redirect keeps it above all others and out of any window
  // manager's hands, so it covers the screen with or without one.
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, 1,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE |
                                      XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION |
                                      XCB_EVENT_MASK_FOCUS_CHANGE,
                                  cursor_};
  xcb_create_window(
      connection_, depth_, drawable_, screen.root, 0, 0, static_cast<std::uint16_t>(windowWidth_),
      static_cast<std::uint16_t>(windowHeight_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
  setTitle(connection_, drawable_, "Screen Saver");
}

void LiveWindowHost::createPreviewWindow(const WindowShape& parent) {
  watched_ = static_cast<xcb_window_t>(target_.window);
  windowWidth_ = parent.width;
  windowHeight_ = parent.height;
  drawable_ = xcb_generate_id(connection_);
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE |
                                                            XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, drawable_, watched_, 0, 0,
                    static_cast<std::uint16_t>(windowWidth_), static_cast<std::uint16_t>(windowHeight_), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK,
                    values);
  setTitle(connection_, drawable_, "Preview");
  // The preview follows its parent's size and ends with it.
  const std::uint32_t parentEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, watched_, XCB_CW_EVENT_MASK, &parentEvents);
}

void LiveWindowHost::createOwnWindow() {
  const xcb_screen_t& screen = *display_.screen;
  windowWidth_ = kOwnWindowWidth;
  windowHeight_ = kOwnWindowHeight;
  drawable_ = xcb_generate_id(connection_);
  const std::uint32_t values[] = {
      XCB_BACK_PIXMAP_NONE, 0,
      XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection_, depth_, drawable_, screen.root, 0, 0, kOwnWindowWidth, kOwnWindowHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK, values);
  setTitle(connection_, drawable_, "Tazuneko");
  const char windowClass[] = "tazuneko\0Tazuneko";
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, drawable_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      sizeof windowClass, windowClass);
  setWindowIcon(display_, drawable_);
  // Closing the window from its title bar ends the saver like a signal does.
  const xcb_atom_t protocols = internAtom(display_, "WM_PROTOCOLS");
  deleteWindowAtom_ = internAtom(display_, "WM_DELETE_WINDOW");
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, drawable_, protocols, XCB_ATOM_ATOM, 32, 1,
                      &deleteWindowAtom_);
}

std::vector<SceneLayout> LiveWindowHost::sceneLayouts() const {
  const std::vector<MonitorArea> monitors = queryMonitors(display_);
  const PixelRect window{0, 0, windowWidth_, windowHeight_};
  const SceneLimits limits{kMaxSceneSide, kMaxScenePixels};
  // The window lies at (0, 0) of the root window when it covers the
  // monitors, so each monitor's rectangle is its part of the window too.
  if (coversMonitors()) return layoutScenes(SceneSpread::EachMonitor, monitors, window, target_.scale, limits);
  if (target_.kind == LiveTargetKind::Preview) {
    return layoutScenes(SceneSpread::Preview, monitors, window, target_.scale, limits);
  }
  // A window of its own, or one a daemon gives, takes the scale of the
  // monitor it lies on.
  int centreX = 0;
  int centreY = 0;
  rootPosition(display_, drawable_, windowWidth_ / 2, windowHeight_ / 2, centreX, centreY);
  return layoutScenes(SceneSpread::Window, {monitorAt(monitors, centreX, centreY)}, window, target_.scale, limits);
}

void LiveWindowHost::monitorsChanged() {
  if (!coversMonitors() || saver_.ending()) return;
  WindowShape root;
  if (ownsWindow() && queryWindowShape(display_, display_.screen->root, root) &&
      (root.width != windowWidth_ || root.height != windowHeight_)) {
    windowWidth_ = root.width;
    windowHeight_ = root.height;
    const std::uint32_t size[] = {static_cast<std::uint32_t>(windowWidth_), static_cast<std::uint32_t>(windowHeight_)};
    xcb_configure_window(connection_, drawable_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  }
  if (window_.applyLayouts(sceneLayouts())) xcb_flush(connection_);
}

int LiveWindowHost::run() {
  const FdWatch xEvents(eventLoop_, xcb_get_file_descriptor(connection_), [this] { readEvents(); });
  // Replies read while waiting for a round trip can leave events in the
  // connection's queue with nothing left on the socket; they are handled
  // before the loop sleeps.
  eventLoop_.setBeforeSleep([this] { readEvents(); });
  const auto endSignals = watchEndSignals(eventLoop_, [this] { endSaver(false); });
  std::unique_ptr<SleepWatch> sleepWatch;
  std::unique_ptr<FdWatch> sleepNotices;
  if (target_.kind == LiveTargetKind::FullScreen) {
    sleepWatch = std::make_unique<SleepWatch>([this] { window_.deliverInput(WM_POWERBROADCAST, kPowerSuspend, 0); });
    if (sleepWatch->noticeFd() >= 0) {
      sleepNotices =
          std::make_unique<FdWatch>(eventLoop_, sleepWatch->noticeFd(), [&sleepWatch] { sleepWatch->takeNotice(); });
    }
  }

  LoopTimer monitorPoll(eventLoop_, [this] { monitorsChanged(); });
  if (coversMonitors()) monitorPoll.start(kMonitorPoll, TimerRepeat::Periodic);

  window_.applyLayouts(sceneLayouts());
  // An own window is shown at once; its first exposure paints it again.
  if (ownsWindow()) xcb_map_window(connection_, drawable_);
  xcb_flush(connection_);
  const int code = eventLoop_.run();
  if (connectionLost_) return 1;
  return code;
}

void LiveWindowHost::readEvents() {
  if (connectionLost_) return;
  while (auto event = owned(xcb_poll_for_event(connection_))) handleEvent(event.get());
  if (xcb_connection_has_error(connection_)) {
    connectionLost_ = true;
    std::fputs("tazuneko: lost the connection to the X display\n", stderr);
    endSaver(true);
    eventLoop_.quit(1);
  }
}

void LiveWindowHost::handleEvent(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7F) {
    case 0: {
      // An error: one on the window we draw on (or the preview's parent)
      // means that window has gone, which ends the saver cleanly.
      const auto& error = *reinterpret_cast<const xcb_generic_error_t*>(event);
      const bool missing = error.error_code == XCB_WINDOW || error.error_code == XCB_DRAWABLE;
      if (missing && (error.resource_id == drawable_ || (watched_ != 0 && error.resource_id == watched_))) {
        endSaver(true);
      }
      break;
    }
    case XCB_EXPOSE: {
      const auto& expose = *reinterpret_cast<const xcb_expose_event_t*>(event);
      if (expose.window == drawable_ && expose.count == 0) {
        window_.exposed();
      }
      break;
    }
    case XCB_CONFIGURE_NOTIFY:
      handleConfigure(*reinterpret_cast<const xcb_configure_notify_event_t*>(event));
      break;
    case XCB_DESTROY_NOTIFY: {
      const auto& destroyed = *reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      if (destroyed.window == drawable_ || (watched_ != 0 && destroyed.window == watched_)) endSaver(true);
      break;
    }
    case XCB_MAP_NOTIFY: {
      const auto& mapped = *reinterpret_cast<const xcb_map_notify_event_t*>(event);
      if (mapped.window != drawable_) break;
      // Mapped again after an unmap: what it shows now is told by the
      // visibility events that follow.
      unmapped_ = false;
      window_.setSeen(!obscured_);
      if (target_.kind == LiveTargetKind::FullScreen) takeInput();
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto& unmapped = *reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      if (unmapped.window != drawable_) break;
      unmapped_ = true;
      window_.setSeen(false);
      break;
    }
    case XCB_VISIBILITY_NOTIFY: {
      // A window wholly covered by others shows nothing of its frames; the
      // scenes go on without drawing until part of it shows again.
      const auto& visibility = *reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
      if (visibility.window != drawable_) break;
      obscured_ = visibility.state == XCB_VISIBILITY_FULLY_OBSCURED;
      window_.setSeen(!obscured_ && !unmapped_);
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& message = *reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (message.window == drawable_ && message.format == 32 && deleteWindowAtom_ != XCB_ATOM_NONE &&
          message.data.data32[0] == deleteWindowAtom_) {
        endSaver(false);
      }
      break;
    }
    default:
      if (isMonitorChange(display_, event)) {
        monitorsChanged();
      } else {
        handleInput(translateXcbInput(*event, drawable_));
      }
      break;
  }
}

void LiveWindowHost::handleInput(const XcbInput& input) {
  switch (input.kind) {
    case XcbInput::Kind::None:
      break;
    case XcbInput::Kind::Message:
      window_.deliverInput(input.message, input.wParam, input.lParam);
      break;
    case XcbInput::Kind::Pointer:
      window_.pointerAt(input.x, input.y);
      break;
    case XcbInput::Kind::FocusLeft: {
      auto focus = owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
      if (focus && focusLost(focus->focus, drawable_)) window_.deliverInput(WM_ACTIVATEAPP, 0, 0);
      break;
    }
  }
}

void LiveWindowHost::handleConfigure(const xcb_configure_notify_event_t& event) {
  if (watched_ != 0 && event.window == watched_) {
    const std::uint32_t size[] = {event.width, event.height};
    xcb_configure_window(connection_, drawable_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(connection_);
    return;
  }
  if (event.window != drawable_ || (event.width == windowWidth_ && event.height == windowHeight_)) return;
  if (coversMonitors()) {
    monitorsChanged();
    return;
  }
  windowWidth_ = event.width;
  windowHeight_ = event.height;
  window_.applyLayouts(sceneLayouts());
}

void LiveWindowHost::takeInput() {
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, drawable_, XCB_CURRENT_TIME);
  const auto keyboard = owned(xcb_grab_keyboard_reply(
      connection_,
      xcb_grab_keyboard(connection_, 1, drawable_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr));
  const auto pointer = owned(xcb_grab_pointer_reply(
      connection_,
      xcb_grab_pointer(connection_, 0, drawable_, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION,
                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, static_cast<xcb_window_t>(XCB_NONE), cursor_,
                       XCB_CURRENT_TIME),
      nullptr));
  const bool grabbed = keyboard != nullptr && keyboard->status == XCB_GRAB_STATUS_SUCCESS && pointer != nullptr &&
                       pointer->status == XCB_GRAB_STATUS_SUCCESS;
  if (!grabbed && --grabAttemptsLeft_ > 0) grabRetry_.start(kGrabRetry, TimerRepeat::Once);
}

void LiveWindowHost::endSaver(bool windowGone) {
  if (windowGone) windowExists_ = false;
  if (!saver_.beginEnd()) return;
  window_.endScenes(false);
  if (ownsWindow() && windowExists_) {
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    xcb_destroy_window(connection_, drawable_);
  }
  xcb_flush(connection_);
}

}  // namespace

int runLiveSaver(const LiveTarget& target, WindowProc procedure) {
  XDisplay display;
  std::string error;
  if (!openDisplay(display, error)) {
    std::fprintf(stderr, "tazuneko: %s\n", error.c_str());
    return 1;
  }
  LiveWindowHost host(display, target, procedure);
  if (std::optional<int> failure = host.open(error)) {
    std::fprintf(stderr, "tazuneko: %s\n", error.c_str());
    return *failure;
  }
  return host.run();
}
