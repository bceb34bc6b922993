#include "hosts/wayland/wayland_host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wayland-client.h>

#include "hosts/event_loop/end_signal_watch.h"
#include "hosts/event_loop/event_loop.h"
#include "hosts/event_loop/scene_timers.h"
#include "hosts/live/live_saver.h"
#include "hosts/system_sleep/sleep_watch.h"
#include "hosts/wayland/owned_proxy.h"
#include "hosts/wayland/shm_buffers.h"
#include "hosts/wayland/wayland_input.h"
#include "hosts/wayland/window_frame.h"
#include "platform/frame_scale.h"
#include "platform/resources.h"
#include "platform/saver_end_rules.h"
#include "saver/scene_limits.h"
#include "xdg-decoration-protocol.h"
#include "xdg-shell-protocol.h"
// The layer-shell header names a parameter "namespace", a word C++ keeps
// for itself.
#define namespace layer_namespace
#include "wlr-layer-shell-protocol.h"
#undef namespace

namespace {

// Size of the window --window opens, until the compositor gives it another.
constexpr int kOwnWindowWidth = 800;
constexpr int kOwnWindowHeight = 600;

class Session;

// One output of the compositor, as far as the saver needs it.
struct Output {
  Session* session = nullptr;
  OwnedProxy<wl_output, wl_output_destroy> output;
  std::uint32_t name = 0;  // its registry name, which its removal names too
  // How many buffer pixels the compositor shows in one surface pixel across
  // and down on this output.
  int scale = 1;
  // The size of its current mode, in its own pixels.
  int modeWidth = 0;
  int modeHeight = 0;
};

void outputChanged(Session& session, const Output& output);

const wl_output_listener kOutputListener = {
    .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                   const char*, std::int32_t) {},
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
          if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
          auto* output = static_cast<Output*>(data);
          output->modeWidth = width;
          output->modeHeight = height;
        },
    .done =
        [](void* data, wl_output*) {
          const auto* output = static_cast<const Output*>(data);
          outputChanged(*output->session, *output);
        },
    .scale =
        [](void* data, wl_output*, std::int32_t factor) {
          static_cast<Output*>(data)->scale = std::clamp(factor, kSmallestScale, kLargestScale);
        },
    .name = nullptr,
    .description = nullptr,
};

// A surface and the scene it shows: the saver window of one output, or the
// window of --window.
class SaverSurface final {
 public:
  SaverSurface(Session& session, const Output* output);
  ~SaverSurface();
  SaverSurface(const SaverSurface&) = delete;
  SaverSurface& operator=(const SaverSurface&) = delete;

  const Output* output() const { return output_; }
  wl_surface* surface() const { return surface_.get(); }
  LiveWindow& window() { return window_; }
  // The output has gone.
  void forgetOutput(const Output* output) { std::erase(enteredOutputs_, output); }
  bool isOn(const Output* output) const {
    return output_ == output ||
           std::find(enteredOutputs_.begin(), enteredOutputs_.end(), output) != enteredOutputs_.end();
  }
  // Works out the scales and the scene's size from the surface's size and
  // its outputs: the scene starts, or starts anew when its size changed.
  void updateGeometry();
  // The pointer is at (x, y) of this surface, in surface coordinates.
  void pointerAt(wl_fixed_t x, wl_fixed_t y) {
    window_.pointerAt(screenPixels(x, deviceScale_), screenPixels(y, deviceScale_));
  }
  // Shows one frame of the buffer taken for it; `changed` holds every
  // pixel where it differs from the frame shown before it.
  void present(ShmBuffer& buffer, const std::vector<PixelRect>& changed);

  ShmBufferPool& buffers() { return buffers_; }
  int bufferWidth() const { return width_ * deviceScale_; }
  int bufferHeight() const { return height_ * deviceScale_; }

 private:
  static const wl_surface_listener kSurfaceListener;
  static const zwlr_layer_surface_v1_listener kLayerListener;
  static const xdg_surface_listener kXdgSurfaceListener;
  static const xdg_toplevel_listener kToplevelListener;
  static const zxdg_toplevel_decoration_v1_listener kDecorationListener;

  // The window as a plain xdg toplevel: the compositor draws its
  // decorations, where it draws any.
  void makeToplevel();
  // The window with decorations of its own, on a new surface; false where
  // there are none to draw.
  bool makeFramedWindow();

  // The compositor's size for the surface, in its own coordinates.
  void resize(int width, int height);
  void setOpaque();
  // The buffer pixels of one surface pixel: the scale of the surface's
  // output, or for a window the largest of the outputs it is on.
  int deviceScale() const;

  // The pointer counts only once the compositor shows the surface as it was
  // last configured: until then the surface may still move under a pointer
  // that stands still, as a window does that becomes fullscreen, and a
  // position the compositor reports before the surface has answered the
  // configure may be counted from the surface's old place. A configure that
  // changes neither the size nor the state moves nothing.
  void configured(int width, int height, const std::vector<std::uint32_t>& states) {
    if (width == width_ && height == height_ && states == appliedStates_) return;
    appliedStates_ = states;
    settlePending_ = true;
    pointerWindowPlaced(window_.pointer());
  }
  void settled();
  // Asks with this commit when the compositor shows the surface, unless an
  // earlier commit asked already; a question unanswered for long means the
  // surface is not shown.
  void askShown();
  void shown();

  Session& session_;
  const Output* output_;
  ShmBufferPool buffers_;
  std::vector<const Output*> enteredOutputs_;

  // Declared in the order they are made, so that each goes before what it
  // was made from.
  OwnedProxy<wl_surface, wl_surface_destroy> surface_;
  OwnedProxy<zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy> layerSurface_;
  OwnedProxy<xdg_surface, xdg_surface_destroy> xdgSurface_;
  OwnedProxy<xdg_toplevel, xdg_toplevel_destroy> toplevel_;
  OwnedProxy<zxdg_toplevel_decoration_v1, zxdg_toplevel_decoration_v1_destroy> decoration_;
  WindowFrameHandle frame_;
  // The compositor answered the toplevel's request for its decorations
  // with a wish that the window draw them.
  bool decorationsLeftToWindow_ = false;
  // The surface's size in its own coordinates; its buffers are deviceScale_
  // times that.
  int width_ = 0;
  int height_ = 0;
  int deviceScale_ = 1;
  int attachedScale_ = 1;
  // The size of the toplevel's last configure, applied when it is acked.
  int pendingWidth_ = 0;
  int pendingHeight_ = 0;
  std::vector<std::uint32_t> pendingStates_;
  std::vector<std::uint32_t> appliedStates_;

  bool settlePending_ = false;
  OwnedProxy<wl_callback, wl_callback_destroy> settleCallback_;

  // A compositor answers a frame callback only when it shows the surface: a
  // surface on a hidden workspace, minimised or wholly covered gets no
  // answer. Once the compositor has answered one, a question left open for
  // kUnseenAfter takes the surface for unseen, and the scene stops drawing
  // until the answer comes; then it sends its whole current frame.
  static constexpr std::chrono::milliseconds kUnseenAfter{2000};
  OwnedProxy<wl_callback, wl_callback_destroy> shownCallback_;
  std::chrono::steady_clock::time_point shownAsked_;
  bool everShown_ = false;

  // Last, so that its scene ends before the surface and buffers go.
  LiveWindow window_;
};

// Where the scene of a surface puts its frames: the surface's buffers, one
// taken for each paint.
class WaylandScenePort final : public LoopScenePort {
 public:
  WaylandScenePort(EventLoop& loop, LiveScene& scene, SaverSurface& surface)
      : LoopScenePort(loop, scene), surface_(surface) {}

  // The buffer covers the whole surface, whatever part of it the scene
  // draws on; what lies beyond the scene is margin.
  SceneBuffer takeBuffer(int, int) override {
    const int width = surface_.bufferWidth();
    const int height = surface_.bufferHeight();
    painting_ = surface_.buffers().take(width, height);
    ShmBuffer* target = painting_ != nullptr ? painting_ : surface_.buffers().scratch(width, height);
    return {&target->bitmap, &target->shown};
  }
  void present(const Bitmap&, const std::vector<PixelRect>& changed) override {
    // A frame with no buffer free is not shown; the scene runs on all the
    // same.
    if (painting_ != nullptr) surface_.present(*painting_, changed);
    painting_ = nullptr;
  }

 private:
  SaverSurface& surface_;
  ShmBuffer* painting_ = nullptr;
};

// The layer shell's destroy request came with version 3; an older one is
// only let go.
void releaseLayerShell(zwlr_layer_shell_v1* layerShell) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(layerShell)) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
    zwlr_layer_shell_v1_destroy(layerShell);
  } else {
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell));
  }
}

// The connection, its globals and input, and the surfaces of one run.
class Session {
 public:
  // A number for the next surface's monitor, never given twice.
  std::size_t takeMonitorNumber() { return monitorsNumbered_++; }
  Session(wl_display* display, WaylandTargetKind kind, int requestedScale, WindowProc procedure)
      : display_(display),
        kind_(kind),
        requestedScale_(requestedScale),
        loop_(eventLoop_, [this] { endSaver(); }),
        saver_(loop_, procedure, programResources(), kind == WaylandTargetKind::FullScreen) {}
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Reads the globals. On failure returns false and sets `error`.
  bool bind(std::string& error);
  int run();

  bool fullScreen() const { return kind_ == WaylandTargetKind::FullScreen; }
  EventLoop& eventLoop() { return eventLoop_; }
  LiveSaver& saver() { return saver_; }
  // The frame scale asked for on the command line, 0 for the outputs' own.
  int requestedScale() const { return requestedScale_; }
  // An output told its new properties: the surfaces on it follow its scale.
  void outputChanged(const Output& output) {
    for (auto& surface : surfaces_) {
      if (surface->isOn(&output)) surface->updateGeometry();
    }
  }
  wl_compositor* compositor() const { return compositor_.get(); }
  wl_shm* shm() const { return shm_.get(); }
  xdg_wm_base* wmBase() const { return wmBase_.get(); }
  zwlr_layer_shell_v1* layerShell() const { return layerShell_.get(); }
  // The compositor's offer to draw a window's decorations; bound for
  // --window only.
  zxdg_decoration_manager_v1* decorationManager() const { return decorationManager_.get(); }
  // The decorations the program draws itself, opened the first time a
  // window needs them; nothing where the program was built without them.
  WindowDecorations* windowDecorations();
  void flush() { wl_display_flush(display_); }
  // Ends the saver once the message now being handled is done.
  void requestEnd();
  // Ends the saver: WM_DESTROY to every scene, then the surfaces go.
  void endSaver();
  // The compositor took back one output's surface.
  void dropSurface(SaverSurface* surface);

 private:
  static const wl_registry_listener kRegistryListener;
  static const wl_seat_listener kSeatListener;
  static const wl_pointer_listener kPointerListener;
  static const wl_keyboard_listener kKeyboardListener;
  static const xdg_wm_base_listener kWmBaseListener;

  void addGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  void removeGlobal(std::uint32_t name);
  void addSurface(const Output* output);
  void seatCapabilities(std::uint32_t capabilities);
  SaverSurface* surfaceOf(wl_surface* surface) const;
  // Input goes to the scene of the surface with the focus, else the first.
  void deliverInput(SaverSurface* focused, const WaylandInput& input);
  void readEvents();
  void connectionLost();
  void keyboardLeft();

  wl_display* display_;
  WaylandTargetKind kind_;
  int requestedScale_;
  // Before everything that has timers or watches on it, which so go first.
  EventLoop eventLoop_;
  LoopSaverLoop loop_;
  LiveSaver saver_;
  // In the order they are made: each goes before what it came from, and
  // the surfaces, declared after, go before all of them.
  OwnedProxy<wl_registry, wl_registry_destroy> registry_;
  OwnedProxy<wl_compositor, wl_compositor_destroy> compositor_;
  OwnedProxy<wl_shm, wl_shm_destroy> shm_;
  OwnedProxy<wl_seat, wl_seat_destroy> seat_;
  OwnedProxy<wl_pointer, wl_pointer_destroy> pointer_;
  OwnedProxy<wl_keyboard, wl_keyboard_destroy> keyboard_;
  OwnedProxy<xdg_wm_base, xdg_wm_base_destroy> wmBase_;
  OwnedProxy<zwlr_layer_shell_v1, releaseLayerShell> layerShell_;
  OwnedProxy<zxdg_decoration_manager_v1, zxdg_decoration_manager_v1_destroy> decorationManager_;
  WindowDecorationsHandle windowDecorations_;
  std::unique_ptr<FdWatch> decorationEvents_;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::vector<std::unique_ptr<SaverSurface>> surfaces_;
  std::size_t monitorsNumbered_ = 0;
  std::vector<std::unique_ptr<SaverSurface>> dropped_;
  bool started_ = false;

  SaverSurface* pointerFocus_ = nullptr;
  // The pointer is over a surface of ours that shows no scene: the
  // decorations of the window, whose own pointer handles what it does there.
  bool pointerOnDecorations_ = false;
  SaverSurface* keyboardFocus_ = nullptr;
  bool hadKeyboardFocus_ = false;
  int exitCode_ = 0;
};

void outputChanged(Session& session, const Output& output) { session.outputChanged(output); }

// ---- the surface ----

const wl_surface_listener SaverSurface::kSurfaceListener = {
    .enter =
        [](void* data, wl_surface*, wl_output* entered) {
          auto* surface = static_cast<SaverSurface*>(data);
          if (auto* output = static_cast<const Output*>(wl_output_get_user_data(entered))) {
            surface->enteredOutputs_.push_back(output);
            surface->updateGeometry();
          }
        },
    .leave =
        [](void* data, wl_surface*, wl_output* left) {
          auto* surface = static_cast<SaverSurface*>(data);
          std::erase(surface->enteredOutputs_, static_cast<const Output*>(wl_output_get_user_data(left)));
          surface->updateGeometry();
        },
};

const zwlr_layer_surface_v1_listener SaverSurface::kLayerListener = {
    .configure =
        [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
          zwlr_layer_surface_v1_ack_configure(layer, serial);
          auto* surface = static_cast<SaverSurface*>(data);
          surface->configured(static_cast<int>(width), static_cast<int>(height), {});
          surface->resize(static_cast<int>(width), static_cast<int>(height));
        },
    .closed =
        [](void* data, zwlr_layer_surface_v1*) {
          auto* surface = static_cast<SaverSurface*>(data);
          surface->session_.dropSurface(surface);
        },
};

const xdg_surface_listener SaverSurface::kXdgSurfaceListener = {
    .configure =
        [](void* data, xdg_surface* xdgSurface, std::uint32_t serial) {
          auto* surface = static_cast<SaverSurface*>(data);
          // A compositor that offered to draw the decorations but leaves
          // them to the window after all gets a window that draws them,
          // before this toplevel ever shows.
          if (surface->decorationsLeftToWindow_) {
            surface->decorationsLeftToWindow_ = false;
            if (surface->makeFramedWindow()) return;
          }
          xdg_surface_ack_configure(xdgSurface, serial);
          // A size of 0 leaves the size to the window: it keeps the one it
          // has. A fullscreen window that has none yet takes its output's:
          // some compositors make it fullscreen only once it shows a frame.
          int width = surface->pendingWidth_ > 0 ? surface->pendingWidth_ : surface->width_;
          int height = surface->pendingHeight_ > 0 ? surface->pendingHeight_ : surface->height_;
          if (width == 0 && surface->output_ != nullptr) {
            width = surface->output_->modeWidth / surface->output_->scale;
            height = surface->output_->modeHeight / surface->output_->scale;
          }
          surface->configured(width, height, surface->pendingStates_);
          surface->resize(width, height);
        },
};

const xdg_toplevel_listener SaverSurface::kToplevelListener = {
    .configure =
        [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
          auto* surface = static_cast<SaverSurface*>(data);
          surface->pendingWidth_ = width;
          surface->pendingHeight_ = height;
          const auto* first = static_cast<const std::uint32_t*>(states->data);
          surface->pendingStates_.assign(first, first + states->size / sizeof(std::uint32_t));
        },
    // Closing the window ends the saver like a signal does.
    .close = [](void* data, xdg_toplevel*) { static_cast<SaverSurface*>(data)->session_.requestEnd(); },
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

const zxdg_toplevel_decoration_v1_listener SaverSurface::kDecorationListener = {
    .configure =
        [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
          static_cast<SaverSurface*>(data)->decorationsLeftToWindow_ =
              mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE;
        },
};

SaverSurface::SaverSurface(Session& session, const Output* output)
    : session_(session),
      output_(output),
      buffers_(session.shm()),
      // Each output's surface is one monitor, counted in the order the
      // surfaces are made.
      window_(
          session.saver(),
          [this](LiveScene& scene) { return std::make_unique<WaylandScenePort>(session_.eventLoop(), scene, *this); },
          session.takeMonitorNumber()) {
  surface_.reset(wl_compositor_create_surface(session.compositor()));
  wl_surface_add_listener(surface_.get(), &kSurfaceListener, this);
  if (session.fullScreen() && session.layerShell() != nullptr) {
    // Above every window and panel, over the whole output, with the
    // keyboard to itself.
    layerSurface_.reset(zwlr_layer_shell_v1_get_layer_surface(
        session.layerShell(), surface_.get(), output->output.get(), ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "tazuneko"));
    zwlr_layer_surface_v1_add_listener(layerSurface_.get(), &kLayerListener, this);
    zwlr_layer_surface_v1_set_anchor(layerSurface_.get(),
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(layerSurface_.get(), 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_.get(), -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface_.get(),
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // As with a toplevel, the first commit asks for the first configure.
    wl_surface_commit(surface_.get());
    return;
  }
  if (!session.fullScreen()) {
    width_ = kOwnWindowWidth;
    height_ = kOwnWindowHeight;
    // A compositor that offers to draw the decorations is asked to; one
    // that does not leaves them to the window.
    if (session.decorationManager() == nullptr && makeFramedWindow()) return;
  }
  makeToplevel();
}

void SaverSurface::makeToplevel() {
  xdgSurface_.reset(xdg_wm_base_get_xdg_surface(session_.wmBase(), surface_.get()));
  xdg_surface_add_listener(xdgSurface_.get(), &kXdgSurfaceListener, this);
  toplevel_.reset(xdg_surface_get_toplevel(xdgSurface_.get()));
  xdg_toplevel_add_listener(toplevel_.get(), &kToplevelListener, this);
  // The app id is the name of the installed desktop entry, through which
  // the desktop finds the window's icon and its name in the task bar.
  xdg_toplevel_set_app_id(toplevel_.get(), "tazuneko");
  if (session_.fullScreen()) {
    xdg_toplevel_set_title(toplevel_.get(), "Screen Saver");
    xdg_toplevel_set_fullscreen(toplevel_.get(), output_->output.get());
  } else {
    xdg_toplevel_set_title(toplevel_.get(), "Tazuneko");
    if (session_.decorationManager() != nullptr) {
      decoration_.reset(
          zxdg_decoration_manager_v1_get_toplevel_decoration(session_.decorationManager(), toplevel_.get()));
      zxdg_toplevel_decoration_v1_add_listener(decoration_.get(), &kDecorationListener, this);
      zxdg_toplevel_decoration_v1_set_mode(decoration_.get(), ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
  }
  // The first commit carries no buffer: it asks for the first configure,
  // and the surface shows nothing until its first whole frame.
  wl_surface_commit(surface_.get());
}

bool SaverSurface::makeFramedWindow() {
  WindowDecorations* decorations = session_.windowDecorations();
  if (decorations == nullptr) return false;
  // A surface that has been a toplevel of ours before is replaced: the
  // decorations make it a toplevel of their own, from its very start.
  if (xdgSurface_ != nullptr) {
    decoration_.reset();
    toplevel_.reset();
    xdgSurface_.reset();
    enteredOutputs_.clear();
    surface_.reset(wl_compositor_create_surface(session_.compositor()));
    wl_surface_add_listener(surface_.get(), &kSurfaceListener, this);
  }
  // The decorations answer each configure; the sizes they report take the
  // same path as those of a plain toplevel.
  WindowFrameEvents events{
      .configured =
          [this](int width, int height, std::uint32_t states) {
            configured(width, height, {states});
            resize(width, height);
          },
      // The close button ends the saver like a signal does.
      .closeRequested = [this] { session_.requestEnd(); },
      .commitNeeded = [this] { wl_surface_commit(surface_.get()); },
  };
  frame_ = frameWindow(*decorations, surface_.get(), "Tazuneko", "tazuneko", width_, height_, std::move(events));
  return frame_ != nullptr;
}

// The scene ends before the surface goes; the protocol objects then go,
// each before what it was made from.
SaverSurface::~SaverSurface() { window_.endScenes(true); }

void SaverSurface::resize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    setOpaque();
  }
  updateGeometry();
}

void SaverSurface::updateGeometry() {
  if (width_ <= 0 || height_ <= 0) return;
  deviceScale_ = deviceScale();
  // The surface is the scene's one monitor: its density is the output's
  // scale, so that the scale asked for, or else the output's, is the frame's,
  // within the same safeguards as on every other host.
  MonitorDensity density{bufferWidth(), bufferHeight()};
  density.settingDpi = deviceScale_ * kBaseDpi;
  const PixelRect whole{0, 0, bufferWidth(), bufferHeight()};
  window_.applyLayouts(layoutScenes(SceneSpread::Window, {{whole, density}}, whole, session_.requestedScale(),
                                    {kMaxSceneSide, kMaxScenePixels}));
}

void SaverSurface::setOpaque() {
  // Every pixel of a frame is opaque: the compositor need not draw what
  // lies beneath.
  const OwnedProxy<wl_region, wl_region_destroy> region(wl_compositor_create_region(session_.compositor()));
  wl_region_add(region.get(), 0, 0, width_, height_);
  wl_surface_set_opaque_region(surface_.get(), region.get());
}

void SaverSurface::settled() {
  settleCallback_.reset();
  pointerWindowShown(window_.pointer());
}

void SaverSurface::askShown() {
  const auto now = std::chrono::steady_clock::now();
  if (shownCallback_ != nullptr) {
    if (everShown_ && now - shownAsked_ >= kUnseenAfter) window_.setSeen(false);
    return;
  }
  shownCallback_.reset(wl_surface_frame(surface_.get()));
  static const wl_callback_listener listener = {
      .done = [](void* data, wl_callback*, std::uint32_t) { static_cast<SaverSurface*>(data)->shown(); },
  };
  wl_callback_add_listener(shownCallback_.get(), &listener, this);
  shownAsked_ = now;
}

void SaverSurface::shown() {
  shownCallback_.reset();
  everShown_ = true;
  window_.setSeen(true);
}

int SaverSurface::deviceScale() const {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_.get())) < WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
    return 1;
  if (output_ != nullptr) return output_->scale;
  int largest = kSmallestScale;
  for (const Output* output : enteredOutputs_) largest = std::max(largest, output->scale);
  return largest;
}

void SaverSurface::present(ShmBuffer& buffer, const std::vector<PixelRect>& changed) {
  // The whole frame in one buffer, shown in one commit.
  if (deviceScale_ != attachedScale_) wl_surface_set_buffer_scale(surface_.get(), deviceScale_);
  attachedScale_ = deviceScale_;
  if (settlePending_) {
    // The frame callback of this commit comes once the compositor shows it.
    settlePending_ = false;
    settleCallback_.reset(wl_surface_frame(surface_.get()));
    static const wl_callback_listener listener = {
        .done = [](void* data, wl_callback*, std::uint32_t) { static_cast<SaverSurface*>(data)->settled(); },
    };
    wl_callback_add_listener(settleCallback_.get(), &listener, this);
  }
  askShown();
  wl_surface_attach(surface_.get(), buffer.buffer.get(), 0, 0);
  // The rectangles named hold every pixel where the frame differs from the
  // frame the compositor shows now, whichever buffer that came from; the
  // first frame of a surface is named whole.
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_.get())) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    for (const PixelRect& rect : changed) {
      wl_surface_damage_buffer(surface_.get(), rect.x, rect.y, rect.width, rect.height);
    }
  } else {
    wl_surface_damage(surface_.get(), 0, 0, width_, height_);
  }
  wl_surface_commit(surface_.get());
  // The surface has answered its last configure: what the compositor
  // reports from now on counts from the surface's new place.
  pointerWindowAnswered(window_.pointer());
  buffer.busy = true;
  session_.flush();
}

// ---- the session ----

const wl_registry_listener Session::kRegistryListener = {
    .global = [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t version) { static_cast<Session*>(data)->addGlobal(registry, name, interface, version); },
    .global_remove = [](void* data, wl_registry*,
                        std::uint32_t name) { static_cast<Session*>(data)->removeGlobal(name); },
};

const wl_seat_listener Session::kSeatListener = {
    .capabilities = [](void* data, wl_seat*,
                       std::uint32_t capabilities) { static_cast<Session*>(data)->seatCapabilities(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener Session::kPointerListener = {
    .enter =
        [](void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* entered, wl_fixed_t x, wl_fixed_t y) {
          auto* session = static_cast<Session*>(data);
          session->pointerFocus_ = session->surfaceOf(entered);
          session->pointerOnDecorations_ = session->pointerFocus_ == nullptr;
          if (session->pointerFocus_ == nullptr) return;
          // No cursor over the saver.
          if (session->fullScreen()) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
          session->pointerFocus_->pointerAt(x, y);
        },
    .leave =
        [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
          auto* session = static_cast<Session*>(data);
          session->pointerFocus_ = nullptr;
          session->pointerOnDecorations_ = false;
        },
    .motion =
        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
          auto* session = static_cast<Session*>(data);
          if (session->pointerFocus_ != nullptr) {
            session->pointerFocus_->pointerAt(x, y);
          }
        },
    .button =
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
          auto* session = static_cast<Session*>(data);
          if (session->pointerOnDecorations_) return;
          session->deliverInput(session->pointerFocus_, translateButton(button, state));
        },
    .axis =
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {
          auto* session = static_cast<Session*>(data);
          if (session->pointerOnDecorations_) return;
          session->deliverInput(session->pointerFocus_, translateAxis());
        },
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

const wl_keyboard_listener Session::kKeyboardListener = {
    // The keymap is of no use: any key ends the saver.
    .keymap = [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); },
    .enter =
        [](void* data, wl_keyboard*, std::uint32_t, wl_surface* entered, wl_array*) {
          auto* session = static_cast<Session*>(data);
          session->keyboardFocus_ = session->surfaceOf(entered);
          if (session->keyboardFocus_ != nullptr) session->hadKeyboardFocus_ = true;
        },
    .leave =
        [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
          auto* session = static_cast<Session*>(data);
          session->keyboardFocus_ = nullptr;
          // The focus may pass straight to the saver's surface on another
          // output; only when no surface of the saver has it once the
          // compositor's messages of the moment are read has it been lost.
          session->eventLoop_.post([session] { session->keyboardLeft(); });
        },
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
          auto* session = static_cast<Session*>(data);
          session->deliverInput(session->keyboardFocus_, translateKey(key, state));
        },
    .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

const xdg_wm_base_listener Session::kWmBaseListener = {
    .ping = [](void*, xdg_wm_base* wmBase, std::uint32_t serial) { xdg_wm_base_pong(wmBase, serial); },
};

Session::~Session() {
  surfaces_.clear();
  dropped_.clear();
  decorationEvents_.reset();
  windowDecorations_.reset();
  outputs_.clear();
  decorationManager_.reset();
  layerShell_.reset();
  wmBase_.reset();
  keyboard_.reset();
  pointer_.reset();
  seat_.reset();
  shm_.reset();
  compositor_.reset();
  registry_.reset();
  wl_display_flush(display_);
}

void Session::addGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  const std::string_view kind(interface);
  const auto bindAt = [&](const wl_interface* type, std::uint32_t highest) {
    return wl_registry_bind(registry, name, type, std::min(version, highest));
  };
  if (kind == wl_compositor_interface.name) {
    compositor_.reset(static_cast<wl_compositor*>(bindAt(&wl_compositor_interface, 4)));
  } else if (kind == wl_shm_interface.name) {
    shm_.reset(static_cast<wl_shm*>(bindAt(&wl_shm_interface, 1)));
  } else if (kind == wl_seat_interface.name && seat_ == nullptr) {
    seat_.reset(static_cast<wl_seat*>(bindAt(&wl_seat_interface, 5)));
    wl_seat_add_listener(seat_.get(), &kSeatListener, this);
  } else if (kind == xdg_wm_base_interface.name) {
    wmBase_.reset(static_cast<xdg_wm_base*>(bindAt(&xdg_wm_base_interface, 1)));
    xdg_wm_base_add_listener(wmBase_.get(), &kWmBaseListener, this);
  } else if (kind == zxdg_decoration_manager_v1_interface.name && !fullScreen()) {
    decorationManager_.reset(
        static_cast<zxdg_decoration_manager_v1*>(bindAt(&zxdg_decoration_manager_v1_interface, 1)));
  } else if (kind == zwlr_layer_shell_v1_interface.name) {
    layerShell_.reset(static_cast<zwlr_layer_shell_v1*>(bindAt(&zwlr_layer_shell_v1_interface, 4)));
  } else if (kind == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->output.reset(static_cast<wl_output*>(bindAt(&wl_output_interface, 3)));
    output->name = name;
    output->session = this;
    wl_output_add_listener(output->output.get(), &kOutputListener, output.get());
    outputs_.push_back(std::move(output));
    // An output that comes while the saver runs gets a scene of its own.
    if (started_ && fullScreen()) addSurface(outputs_.back().get());
  }
}

void Session::removeGlobal(std::uint32_t name) {
  const auto found =
      std::find_if(outputs_.begin(), outputs_.end(), [name](const auto& output) { return output->name == name; });
  if (found == outputs_.end()) return;
  std::erase_if(surfaces_, [&](const std::unique_ptr<SaverSurface>& surface) {
    surface->forgetOutput(found->get());
    if (surface->output() != found->get()) return false;
    if (pointerFocus_ == surface.get()) pointerFocus_ = nullptr;
    if (keyboardFocus_ == surface.get()) keyboardFocus_ = nullptr;
    return true;
  });
  outputs_.erase(found);
}

void Session::dropSurface(SaverSurface* dropped) {
  const auto found = std::find_if(surfaces_.begin(), surfaces_.end(),
                                  [dropped](const auto& surface) { return surface.get() == dropped; });
  if (found == surfaces_.end()) return;
  if (pointerFocus_ == dropped) pointerFocus_ = nullptr;
  if (keyboardFocus_ == dropped) keyboardFocus_ = nullptr;
  dropped->window().endScenes(true);
  // The surface goes once the event that took it back has been handled.
  dropped_.push_back(std::move(*found));
  surfaces_.erase(found);
  eventLoop_.post([this] { dropped_.clear(); });
}

void Session::seatCapabilities(std::uint32_t capabilities) {
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (hasPointer && pointer_ == nullptr) {
    pointer_.reset(wl_seat_get_pointer(seat_.get()));
    wl_pointer_add_listener(pointer_.get(), &kPointerListener, this);
  } else if (!hasPointer && pointer_ != nullptr) {
    pointer_.reset();
    pointerFocus_ = nullptr;
  }
  if (hasKeyboard && keyboard_ == nullptr) {
    keyboard_.reset(wl_seat_get_keyboard(seat_.get()));
    wl_keyboard_add_listener(keyboard_.get(), &kKeyboardListener, this);
  } else if (!hasKeyboard && keyboard_ != nullptr) {
    keyboard_.reset();
    keyboardFocus_ = nullptr;
  }
}

SaverSurface* Session::surfaceOf(wl_surface* surface) const {
  for (const auto& candidate : surfaces_) {
    if (candidate->surface() == surface) return candidate.get();
  }
  return nullptr;
}

void Session::deliverInput(SaverSurface* focused, const WaylandInput& input) {
  SaverSurface* target = focused != nullptr ? focused : surfaces_.empty() ? nullptr : surfaces_.front().get();
  if (target != nullptr && input.delivers) target->window().deliverInput(input.message, input.wParam, 0);
}

void Session::keyboardLeft() {
  if (keyboardFocus_ != nullptr || !hadKeyboardFocus_ || surfaces_.empty()) return;
  surfaces_.front()->window().deliverInput(WM_ACTIVATEAPP, 0, 0);
}

bool Session::bind(std::string& error) {
  registry_.reset(wl_display_get_registry(display_));
  wl_registry_add_listener(registry_.get(), &kRegistryListener, this);
  // The first round trip lists the globals, the second brings what the
  // outputs say of themselves.
  if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
    error = "lost the connection to the Wayland compositor";
    return false;
  }
  if (compositor_ == nullptr || shm_ == nullptr) {
    error = "the Wayland compositor offers no shared-memory surfaces";
    return false;
  }
  const bool shellFound = wmBase_ != nullptr || (fullScreen() && layerShell_ != nullptr);
  if (!shellFound) {
    error = "the Wayland compositor offers no xdg-shell windows";
    return false;
  }
  if (fullScreen() && outputs_.empty()) {
    error = "the Wayland compositor has no output";
    return false;
  }
  return true;
}

WindowDecorations* Session::windowDecorations() {
  if (windowDecorations_ != nullptr) return windowDecorations_.get();
  windowDecorations_ = openWindowDecorations(display_, [this](const std::string& message) {
    std::fprintf(stderr, "tazuneko: the window's decorations failed: %s\n", message.c_str());
    exitCode_ = 1;
    requestEnd();
  });
  if (windowDecorations_ == nullptr) return nullptr;
  // A plugin that reads a connection of its own is read on the same loop.
  const int fd = windowDecorationsFd(*windowDecorations_, display_);
  if (fd >= 0) {
    decorationEvents_ =
        std::make_unique<FdWatch>(eventLoop_, fd, [this] { dispatchWindowDecorations(*windowDecorations_); });
  }
  return windowDecorations_.get();
}

void Session::addSurface(const Output* output) { surfaces_.push_back(std::make_unique<SaverSurface>(*this, output)); }

void Session::requestEnd() {
  eventLoop_.post([this] { endSaver(); });
}

void Session::endSaver() {
  if (!saver_.beginEnd()) return;
  for (auto& surface : surfaces_) surface->window().endScenes(false);
  surfaces_.clear();
  flush();
  eventLoop_.quit(exitCode_);
}

void Session::readEvents() {
  if (wl_display_dispatch(display_) < 0) connectionLost();
}

void Session::connectionLost() {
  if (saver_.ending()) return;
  const int error = wl_display_get_error(display_);
  if (error == EPROTO) {
    std::fputs("tazuneko: the Wayland compositor reported a protocol error\n", stderr);
    exitCode_ = 1;
  }
  // The compositor went away: the scenes end as at any other end.
  endSaver();
}

int Session::run() {
  const FdWatch events(eventLoop_, wl_display_get_fd(display_), [this] { readEvents(); });
  // Events read along with a reply, and requests made while handling a
  // message, are dealt with before the loop sleeps.
  eventLoop_.setBeforeSleep([this] {
    if (saver_.ending()) return;
    if (wl_display_dispatch_pending(display_) < 0 || (wl_display_flush(display_) < 0 && errno != EAGAIN)) {
      connectionLost();
    }
  });

  const auto endSignals = watchEndSignals(eventLoop_, [this] { endSaver(); });
  std::unique_ptr<SleepWatch> sleepWatch;
  std::unique_ptr<FdWatch> sleepNotices;
  if (fullScreen()) {
    sleepWatch = std::make_unique<SleepWatch>([this] {
      if (!surfaces_.empty()) surfaces_.front()->window().deliverInput(WM_POWERBROADCAST, kPowerSuspend, 0);
    });
    if (sleepWatch->noticeFd() >= 0) {
      sleepNotices =
          std::make_unique<FdWatch>(eventLoop_, sleepWatch->noticeFd(), [&sleepWatch] { sleepWatch->takeNotice(); });
    }
  }

  started_ = true;
  if (fullScreen()) {
    for (auto& output : outputs_) addSurface(output.get());
  } else {
    addSurface(nullptr);
  }
  flush();
  return eventLoop_.run();
}

// A connection to the compositor, closed with its owner.
struct Disconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
using WaylandConnection = std::unique_ptr<wl_display, Disconnect>;

WaylandConnection connectToCompositor() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  return WaylandConnection(wl_display_connect(nullptr));
}

}  // namespace

int runWaylandSaver(WaylandTargetKind kind, int scale, WindowProc procedure) {
  const WaylandConnection display = connectToCompositor();
  if (display == nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
      std::fputs("tazuneko: no Wayland compositor: WAYLAND_DISPLAY is not set\n", stderr);
    } else {
      std::fprintf(stderr, "tazuneko: cannot connect to the Wayland compositor %s\n", name);
    }
    return 1;
  }
  Session session(display.get(), kind, scale, procedure);
  std::string error;
  if (!session.bind(error)) {
    std::fprintf(stderr, "tazuneko: %s\n", error.c_str());
    return 1;
  }
  return session.run();
}
