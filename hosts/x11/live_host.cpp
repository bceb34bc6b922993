#include "hosts/x11/live_host.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "hosts/system_sleep/sleep_watch.h"
#include "hosts/qt_text/text_renderer.h"
#include "hosts/qt_timers/scene_timers.h"
#include "hosts/x11/x11_display.h"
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
constexpr int kGrabRetryMs = 100;
constexpr int kGrabAttempts = 20;
// Monitors declared or removed by a client (RandR's SetMonitor) send no
// event; the full-screen saver looks at the monitors this often.
constexpr int kMonitorPollMs = 1000;

// SIGTERM, SIGINT and SIGHUP write their number into this pipe; the event
// loop reads it and ends the saver the ordinary way. The program may be
// waiting on the X server instead (a reply, or a full socket while it
// writes) and a stopped or hung server never answers; so the first signal
// also starts a watchdog that ends the program outright if the ordinary
// way has not ended it in time.
int signalPipe[2] = {-1, -1};
constexpr long kEndDeadlineMicroseconds = 700'000;
volatile sig_atomic_t watchdogStarted = 0;

void onEndSignal(int number) {
  const int saved = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  if (!watchdogStarted) {
    watchdogStarted = 1;
    itimerval deadline{};
    deadline.it_value.tv_usec = kEndDeadlineMicroseconds;
    setitimer(ITIMER_REAL, &deadline, nullptr);
  }
  errno = saved;
}

// The saver was asked to end, which is no failure, whatever held it up.
void onEndDeadline(int) { _exit(0); }

bool installEndSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
  struct sigaction deadline {};
  deadline.sa_handler = onEndDeadline;
  sigemptyset(&deadline.sa_mask);
  sigaction(SIGALRM, &deadline, nullptr);
  return true;
}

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

class LiveWindowHost;

// Where one scene goes: its rectangle of the window, the scale it is shown
// at and the size the scene itself sees.
struct SceneLayout {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int scale = 1;
  int sceneWidth = 0;
  int sceneHeight = 0;
  bool operator==(const SceneLayout&) const = default;
};

// One scene of the window: the window operations of the saver window
// procedure for its own rectangle, its own timers and paints, and the
// presenter that puts its frames, enlarged by its scale, into that
// rectangle. The window itself, its input and the end of the saver belong
// to the LiveWindowHost.
class SceneArea final : public WindowHost {
 public:
  SceneArea(LiveWindowHost& owner, const XDisplay& display, const SceneLayout& layout);
  SceneArea(const SceneArea&) = delete;
  SceneArea& operator=(const SceneArea&) = delete;

  const SceneLayout& layout() const { return layout_; }
  // Moves the scene to a rectangle of another size; the scene goes on.
  void resize(int width, int height) {
    if (width == layout_.width && height == layout_.height) return;
    layout_.width = width;
    layout_.height = height;
    wholePending_ = true;
  }
  // The window lost its pixels: the next frame goes to it whole.
  void exposed() {
    wholePending_ = true;
    invalidate(true);
  }
  void deliver(Message message, WParam wParam, LParam lParam);
  // Ends the scene's paints and timers for good.
  void stop();

  const ResourceModule* moduleInstance() override { return programResources(); }
  int systemMetric(SystemMetric metric) override {
    return metric == SystemMetric::ScreenWidth ? layout_.sceneWidth : layout_.sceneHeight;
  }
  Surface* beginPaint() override;
  void endPaint(Surface* paintSurface) override;
  void setTimer(unsigned id, unsigned milliseconds) override;
  void killTimer(unsigned id) override;
  void invalidate(bool erase) override;
  void postQuitMessage(int exitCode) override;
  std::int64_t clockSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  LResult defaultProc(Window* window, Message message, WParam wParam, LParam lParam) override;

 private:
  LiveWindowHost& owner_;
  SceneLayout layout_;
  FramePresenter presenter_;
  Window window_;
  Surface paintSurface_;
  // The frame the scene paints when it is shown enlarged, and a copy of the
  // one enlarged last, so that only what changed is enlarged and sent; at
  // scale 1 the scene paints straight into the presenter's buffer.
  BitmapHandle logicalFrame_;
  ShownFrame shownFrame_;
  bool wholePending_ = true;
  Pixel shownMargin_ = kPixelOpaque;
  std::vector<PixelRect> changedParts_;
  SceneTimers timers_;
};

class LiveWindowHost {
 public:
  LiveWindowHost(const XDisplay& display, const LiveTarget& target, WindowProc procedure)
      : display_(display), connection_(display.connection), target_(target), procedure_(procedure) {}
  LiveWindowHost(const LiveWindowHost&) = delete;
  LiveWindowHost& operator=(const LiveWindowHost&) = delete;

  // Makes or checks the window to draw on. On failure returns the exit code
  // and sets `error`.
  std::optional<int> open(std::string& error);
  int run();

  // What the scenes ask of the window as a whole.
  WindowProc procedure() const { return procedure_; }
  bool ending() const { return ending_; }
  bool drawable() const { return !windowGone_; }
  // Puts a scene's frame (or only `parts` of it) at (x, y) of the window.
  void present(FramePresenter& presenter, int x, int y, const std::vector<PixelRect>* parts) {
    if (parts != nullptr) {
      presenter.presentParts(drawable_, gc_, depth_, x, y, *parts);
    } else {
      presenter.present(drawable_, gc_, depth_, x, y);
    }
  }
  void sceneQuit(int exitCode);
  void sceneDefault(Message message, WParam wParam, LParam lParam);

 private:
  // Full screen, and the bare root window, run a scene on each monitor.
  bool coversMonitors() const {
    return target_.kind == LiveTargetKind::FullScreen ||
           (target_.kind == LiveTargetKind::ForeignWindow && target_.window == 0);
  }
  bool ownsWindow() const { return target_.kind != LiveTargetKind::ForeignWindow; }
  int scaleFor(const Monitor& monitor) const {
    return target_.scale != 0 ? target_.scale : automaticScale(monitor.density);
  }
  std::vector<SceneLayout> sceneLayouts() const;
  // Keeps the scenes whose layout stays, ends the others and starts the new
  // ones.
  void applyLayouts(const std::vector<SceneLayout>& layouts);
  void monitorsChanged();
  std::optional<int> checkPixelFormat(std::uint8_t depth, xcb_visualid_t visual, std::string& error);
  void createFullScreenWindow();
  void createPreviewWindow(const WindowShape& parent);
  void createOwnWindow();
  // Input, activation and power messages go to the first scene: the rules
  // that end the saver are the window's, not each scene's.
  void deliverInput(Message message, WParam wParam, LParam lParam);
  void invalidateAll(bool erase);
  void readEvents();
  void handleEvent(const xcb_generic_event_t* event);
  void handleConfigure(const xcb_configure_notify_event_t& event);
  void takeInput();
  // Ends the saver: WM_DESTROY to each scene, then the window itself goes.
  // `windowGone` says the window to draw on no longer exists.
  void endSaver(bool windowGone);
  // Ends the saver once the message now being handled is done.
  void requestEnd();

  const XDisplay& display_;
  xcb_connection_t* connection_;
  LiveTarget target_;
  WindowProc procedure_;
  std::vector<std::unique_ptr<SceneArea>> scenes_;

  xcb_window_t drawable_ = 0;  // the window frames go to
  xcb_window_t watched_ = 0;   // the preview's parent, whose end is ours
  std::uint8_t depth_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_cursor_t cursor_ = 0;
  xcb_atom_t deleteWindowAtom_ = XCB_ATOM_NONE;
  int windowWidth_ = 0;
  int windowHeight_ = 0;
  PointerOrigin pointerOrigin_;
  int grabAttemptsLeft_ = kGrabAttempts;

  bool restarting_ = false;
  bool ending_ = false;
  bool windowGone_ = false;
  bool connectionLost_ = false;
};

SceneArea::SceneArea(LiveWindowHost& owner, const XDisplay& display, const SceneLayout& layout)
    : owner_(owner),
      layout_(layout),
      presenter_(display),
      timers_([this](Message message, WParam wParam, LParam lParam) { deliver(message, wParam, lParam); }) {
  window_.host = this;
  if (layout_.scale > 1) logicalFrame_.reset(createBitmap(layout_.sceneWidth, layout_.sceneHeight));
}

void SceneArea::deliver(Message message, WParam wParam, LParam lParam) {
  if (owner_.ending() && message != WM_DESTROY) return;
  owner_.procedure()(&window_, message, wParam, lParam);
}

void SceneArea::stop() { timers_.stop(); }

Surface* SceneArea::beginPaint() {
  if (timers_.takeErase()) {
    // The window has no background of its own: what the procedure answers
    // is all there is to erasing.
    owner_.procedure()(&window_, WM_ERASEBKGND, 0, 0);
  }
  paintSurface_.selected =
      logicalFrame_ != nullptr ? logicalFrame_.get() : presenter_.buffer(layout_.width, layout_.height);
  return &paintSurface_;
}

void SceneArea::endPaint(Surface*) {
  if (!owner_.drawable()) return;
  if (logicalFrame_ == nullptr) {
    owner_.present(presenter_, layout_.x, layout_.y, nullptr);
    return;
  }
  // The one enlarged copy of the frame, straight into the buffer the server
  // reads, of the blocks that changed since the last frame: most of a frame
  // is background that stays as it was.
  Bitmap* buffer = presenter_.buffer(layout_.width, layout_.height);
  const Pixel margin = paintSurface_.backgroundColour;
  changedParts_.clear();
  enlargeChanges(*logicalFrame_, shownFrame_, wholePending_ || margin != shownMargin_, layout_.scale, margin,
                 buffer->pixels, buffer->width, buffer->height, static_cast<std::size_t>(buffer->width),
                 changedParts_);
  wholePending_ = false;
  shownMargin_ = margin;
  owner_.present(presenter_, layout_.x, layout_.y, &changedParts_);
}

void SceneArea::setTimer(unsigned id, unsigned milliseconds) { timers_.setTimer(id, milliseconds); }

void SceneArea::killTimer(unsigned id) { timers_.killTimer(id); }

void SceneArea::invalidate(bool erase) { timers_.invalidate(erase); }

void SceneArea::postQuitMessage(int exitCode) { owner_.sceneQuit(exitCode); }

LResult SceneArea::defaultProc(Window*, Message message, WParam wParam, LParam lParam) {
  owner_.sceneDefault(message, wParam, lParam);
  return 0;
}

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
  xcb_query_pointer_reply_t* pointer =
      xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, screen.root), nullptr);
  if (pointer != nullptr) pointerOrigin_ = {pointer->root_x, pointer->root_y};
  std::free(pointer);
  cursor_ = makeInvisibleCursor(display_);
  windowWidth_ = screen.width_in_pixels;
  windowHeight_ = screen.height_in_pixels;
  drawable_ = xcb_generate_id(connection_);
  // No background: the server never clears the window, only frames reach it.
  // Override-redirect keeps it above all others and out of any window
  // manager's hands, so it covers the screen with or without one.
  const std::uint32_t values[] = {
      XCB_BACK_PIXMAP_NONE, 0, 1,
      XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
          XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE,
      cursor_};
  xcb_create_window(connection_, depth_, drawable_, screen.root, 0, 0, static_cast<std::uint16_t>(windowWidth_),
                    static_cast<std::uint16_t>(windowHeight_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                        XCB_CW_CURSOR,
                    values);
  setTitle(connection_, drawable_, "Screen Saver");
}

void LiveWindowHost::createPreviewWindow(const WindowShape& parent) {
  watched_ = static_cast<xcb_window_t>(target_.window);
  windowWidth_ = parent.width;
  windowHeight_ = parent.height;
  drawable_ = xcb_generate_id(connection_);
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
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
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection_, depth_, drawable_, screen.root, 0, 0, kOwnWindowWidth, kOwnWindowHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK, values);
  setTitle(connection_, drawable_, "Tazuneko");
  const char windowClass[] = "tazuneko\0Tazuneko";
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, drawable_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      sizeof windowClass, windowClass);
  // Closing the window from its title bar ends the saver like a signal does.
  const xcb_atom_t protocols = internAtom(display_, "WM_PROTOCOLS");
  deleteWindowAtom_ = internAtom(display_, "WM_DELETE_WINDOW");
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, drawable_, protocols, XCB_ATOM_ATOM, 32, 1,
                      &deleteWindowAtom_);
}

// The part of a rectangle of width x height that a scene draws on: all of it
// up to the largest scene, else its top left, as wide as it may be and as
// high as the pixel count then allows. A window of any size thus costs at
// most the memory of the largest scene.
void limitToLargestScene(int& width, int& height) {
  width = std::min(width, kMaxSceneSide);
  height = std::min(height, kMaxSceneSide);
  if (width > 0) height = static_cast<int>(std::min<std::int64_t>(height, kMaxScenePixels / width));
}

std::vector<SceneLayout> LiveWindowHost::sceneLayouts() const {
  std::vector<Monitor> monitors = queryMonitors(display_);
  for (Monitor& monitor : monitors) limitToLargestScene(monitor.width, monitor.height);
  int drawnWidth = windowWidth_;
  int drawnHeight = windowHeight_;
  limitToLargestScene(drawnWidth, drawnHeight);
  std::vector<SceneLayout> layouts;
  if (coversMonitors()) {
    // The window lies at (0, 0) of the root window, so each monitor's
    // rectangle is its part of the window too.
    for (const Monitor& monitor : monitors) {
      const int scale = fittingScale(scaleFor(monitor), monitor.width, monitor.height);
      layouts.push_back({monitor.x, monitor.y, monitor.width, monitor.height, scale,
                         logicalLength(monitor.width, scale), logicalLength(monitor.height, scale)});
    }
  } else if (target_.kind == LiveTargetKind::Preview) {
    // The preview shows the top left of the primary monitor's scene at
    // full size.
    const Monitor& primary = monitors.front();
    const int scale = fittingScale(scaleFor(primary), primary.width, primary.height);
    layouts.push_back({0, 0, drawnWidth, drawnHeight, 1, logicalLength(primary.width, scale),
                       logicalLength(primary.height, scale)});
  } else {
    // A window of its own, or one a daemon gives, takes the scale of the
    // monitor it lies on.
    int centreX = 0;
    int centreY = 0;
    rootPosition(display_, drawable_, windowWidth_ / 2, windowHeight_ / 2, centreX, centreY);
    const int scale = fittingScale(scaleFor(monitorAt(monitors, centreX, centreY)), drawnWidth, drawnHeight);
    layouts.push_back({0, 0, drawnWidth, drawnHeight, scale, logicalLength(drawnWidth, scale),
                       logicalLength(drawnHeight, scale)});
  }
  return layouts;
}

void LiveWindowHost::applyLayouts(const std::vector<SceneLayout>& layouts) {
  // A scene that keeps its place, scale and size runs on; one whose
  // rectangle only grew or shrank by less than a logical pixel (or, in the
  // preview, whose window was resized) keeps running in the new rectangle.
  auto sameScene = [](const SceneLayout& a, const SceneLayout& b) {
    return a.x == b.x && a.y == b.y && a.scale == b.scale && a.sceneWidth == b.sceneWidth &&
           a.sceneHeight == b.sceneHeight;
  };
  std::vector<std::unique_ptr<SceneArea>> next(layouts.size());
  for (std::size_t index = 0; index < layouts.size(); ++index) {
    for (auto& scene : scenes_) {
      if (scene && sameScene(scene->layout(), layouts[index])) {
        scene->resize(layouts[index].width, layouts[index].height);
        next[index] = std::move(scene);
        break;
      }
    }
  }
  // The other scenes end without ending the saver.
  restarting_ = true;
  for (auto& scene : scenes_) {
    if (!scene) continue;
    scene->deliver(WM_DESTROY, 0, 0);
    scene->stop();
  }
  restarting_ = false;
  scenes_ = std::move(next);
  for (std::size_t index = 0; index < layouts.size(); ++index) {
    if (scenes_[index]) continue;
    scenes_[index] = std::make_unique<SceneArea>(*this, display_, layouts[index]);
    scenes_[index]->deliver(WM_CREATE, 0, 0);
  }
  invalidateAll(true);
}

void LiveWindowHost::monitorsChanged() {
  if (!coversMonitors() || ending_) return;
  WindowShape root;
  if (ownsWindow() && queryWindowShape(display_, display_.screen->root, root) &&
      (root.width != windowWidth_ || root.height != windowHeight_)) {
    windowWidth_ = root.width;
    windowHeight_ = root.height;
    const std::uint32_t size[] = {static_cast<std::uint32_t>(windowWidth_), static_cast<std::uint32_t>(windowHeight_)};
    xcb_configure_window(connection_, drawable_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  }
  const std::vector<SceneLayout> layouts = sceneLayouts();
  const bool unchanged = std::equal(layouts.begin(), layouts.end(), scenes_.begin(), scenes_.end(),
                                    [](const SceneLayout& layout, const auto& scene) { return layout == scene->layout(); });
  if (unchanged) return;
  applyLayouts(layouts);
  xcb_flush(connection_);
}

int LiveWindowHost::run() {
  QSocketNotifier xEvents(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
  QObject::connect(&xEvents, &QSocketNotifier::activated, [this] { readEvents(); });
  // Replies read while waiting for a round trip can leave events in the
  // connection's queue with nothing left on the socket; they are handled
  // before the loop sleeps.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [this] { readEvents(); });
  QSocketNotifier endSignals(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&endSignals, &QSocketNotifier::activated, [this] {
    char numbers[16];
    while (read(signalPipe[0], numbers, sizeof numbers) > 0) {
    }
    endSaver(false);
  });
  std::unique_ptr<SleepWatch> sleepWatch;
  if (target_.kind == LiveTargetKind::FullScreen) {
    sleepWatch = std::make_unique<SleepWatch>([this] { deliverInput(WM_POWERBROADCAST, kPowerSuspend, 0); });
  }

  QTimer monitorPoll;
  if (coversMonitors()) {
    QObject::connect(&monitorPoll, &QTimer::timeout, [this] { monitorsChanged(); });
    monitorPoll.start(kMonitorPollMs);
  }

  applyLayouts(sceneLayouts());
  // An own window is shown at once; its first exposure paints it again.
  if (ownsWindow()) xcb_map_window(connection_, drawable_);
  xcb_flush(connection_);
  const int code = QCoreApplication::exec();
  if (connectionLost_) return 1;
  return code;
}

void LiveWindowHost::deliverInput(Message message, WParam wParam, LParam lParam) {
  if (!scenes_.empty()) scenes_.front()->deliver(message, wParam, lParam);
}

void LiveWindowHost::invalidateAll(bool erase) {
  for (auto& scene : scenes_) scene->invalidate(erase);
}

void LiveWindowHost::readEvents() {
  if (connectionLost_) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    handleEvent(event);
    std::free(event);
  }
  if (xcb_connection_has_error(connection_)) {
    connectionLost_ = true;
    std::fputs("tazuneko: lost the connection to the X display\n", stderr);
    endSaver(true);
    QCoreApplication::exit(1);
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
        for (auto& scene : scenes_) scene->exposed();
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
      if (target_.kind == LiveTargetKind::FullScreen && mapped.window == drawable_) takeInput();
      break;
    }
    case XCB_KEY_PRESS:
      deliverInput(WM_KEYDOWN, reinterpret_cast<const xcb_key_press_event_t*>(event)->detail, 0);
      break;
    case XCB_BUTTON_PRESS: {
      const auto& press = *reinterpret_cast<const xcb_button_press_event_t*>(event);
      const LParam where = pointerLParam(press.event_x, press.event_y);
      switch (press.detail) {
        case 1: deliverInput(WM_LBUTTONDOWN, 0, where); break;
        case 2: deliverInput(WM_MBUTTONDOWN, 0, where); break;
        case 3: deliverInput(WM_RBUTTONDOWN, 0, where); break;
        case 4: case 5: case 6: case 7: deliverInput(WM_MOUSEWHEEL, 0, where); break;
        default: deliverInput(WM_XBUTTONDOWN, 0, where); break;
      }
      break;
    }
    case XCB_MOTION_NOTIFY: {
      // The full-screen window lies at (0, 0), so screen and window
      // positions are the same.
      const auto& motion = *reinterpret_cast<const xcb_motion_notify_event_t*>(event);
      deliverInput(WM_MOUSEMOVE, 0, pointerLParam(motion.root_x, motion.root_y));
      break;
    }
    case XCB_FOCUS_OUT: {
      // The focus events of taking and releasing a grab are no change of
      // activation; neither is the focus moving within the window.
      const auto& focus = *reinterpret_cast<const xcb_focus_out_event_t*>(event);
      const bool realChange = focus.mode == XCB_NOTIFY_MODE_NORMAL || focus.mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
      const bool leavesWindow = focus.detail != XCB_NOTIFY_DETAIL_INFERIOR && focus.detail != XCB_NOTIFY_DETAIL_POINTER;
      if (focus.event == drawable_ && realChange && leavesWindow) deliverInput(WM_ACTIVATEAPP, 0, 0);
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
      if (isMonitorChange(display_, event)) monitorsChanged();
      break;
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
  applyLayouts(sceneLayouts());
}

void LiveWindowHost::takeInput() {
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, drawable_, XCB_CURRENT_TIME);
  xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(
      connection_,
      xcb_grab_keyboard(connection_, 1, drawable_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr);
  xcb_grab_pointer_reply_t* pointer = xcb_grab_pointer_reply(
      connection_,
      xcb_grab_pointer(connection_, 0, drawable_, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION,
                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, static_cast<xcb_window_t>(XCB_NONE), cursor_, XCB_CURRENT_TIME),
      nullptr);
  const bool grabbed = keyboard != nullptr && keyboard->status == XCB_GRAB_STATUS_SUCCESS && pointer != nullptr &&
                       pointer->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(keyboard);
  std::free(pointer);
  if (!grabbed && --grabAttemptsLeft_ > 0) QTimer::singleShot(kGrabRetryMs, [this] { if (!ending_) takeInput(); });
}

void LiveWindowHost::endSaver(bool windowGone) {
  if (windowGone) windowGone_ = true;
  if (ending_) return;
  ending_ = true;
  for (auto& scene : scenes_) {
    scene->deliver(WM_DESTROY, 0, 0);
    scene->stop();
  }
  if (ownsWindow() && !windowGone_) {
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    xcb_destroy_window(connection_, drawable_);
  }
  xcb_flush(connection_);
}

void LiveWindowHost::requestEnd() {
  QTimer::singleShot(0, [this] { endSaver(false); });
}

void LiveWindowHost::sceneQuit(int exitCode) {
  if (restarting_) return;
  QCoreApplication::exit(exitCode);
}

void LiveWindowHost::sceneDefault(Message message, WParam wParam, LParam lParam) {
  if (target_.kind == LiveTargetKind::FullScreen && endsFullScreenSaver(pointerOrigin_, message, wParam, lParam)) {
    requestEnd();
  }
}

int runOnDisplay(int argc, char** argv, const XDisplay& display, const LiveTarget& target, WindowProc procedure) {
  // The target window is checked before Qt starts, so that an unusable one
  // is the only line on stderr.
  LiveWindowHost host(display, target, procedure);
  std::string error;
  if (std::optional<int> failure = host.open(error)) {
    std::fprintf(stderr, "tazuneko: %s\n", error.c_str());
    return *failure;
  }
  // Qt runs the event loop and rasterises text exactly as the headless host
  // does; every window operation goes through the connection of `display`.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  installQtTextRenderer();
  return host.run();
}

}  // namespace

int runLiveSaver(int argc, char** argv, const LiveTarget& target, WindowProc procedure) {
  XDisplay display;
  std::string error;
  // Qt's own X11 platform would abort without a display; the connection is
  // opened here first so that a missing display is one clear line.
  if (!openDisplay(display, error)) {
    std::fprintf(stderr, "tazuneko: %s\n", error.c_str());
    return 1;
  }
  if (!installEndSignals()) {
    std::fprintf(stderr, "tazuneko: cannot set up signal handling: %s\n", std::strerror(errno));
    closeDisplay(display);
    return 1;
  }
  const int result = runOnDisplay(argc, argv, display, target, procedure);
  closeDisplay(display);
  return result;
}
