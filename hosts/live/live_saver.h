// The policy of a live saver, written once for every window system: the
// window operations a scene's procedure calls, the scenes of a window (kept,
// started anew or ended as the monitors change), the one rule for quitting,
// the rules that end the saver and where the pointer's slack is measured
// from. A host (X11, Wayland, Windows) only translates its window system: it
// makes the windows and buffers, turns its events into messages, and gives
// each scene a ScenePort and the saver a SaverLoop.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/frame_scale.h"
#include "platform/raster.h"
#include "platform/saver_end_rules.h"
#include "platform/window.h"

// A buffer one frame goes into.
struct SceneBuffer {
  Bitmap* bitmap = nullptr;
  // What the buffer holds now, so that an enlarged frame is written into it
  // only where it changed.
  ShownFrame* shown = nullptr;
};

// How a port that enlarges frames itself shows one: each pixel of the frame
// as a block of scale x scale screen pixels from the scene's top left, on the
// scene's width x height screen pixels, whose rest (the columns and rows left
// over where a side is no multiple of the scale) shows `margin`.
struct EnlargedView {
  int scale = 1;
  int width = 0;
  int height = 0;
  Pixel margin = kPixelOpaque;
  // The margin must be painted: the window lost its pixels, or the
  // margin's colour changed.
  bool paintMargin = false;
};

// What the window system does for one scene: its timers, its repaints and
// the buffers its frames are shown from.
class ScenePort {
 public:
  virtual ~ScenePort() = default;
  // Starts timer `id`, or starts its period anew when it runs already.
  virtual void setTimer(unsigned id, unsigned milliseconds) = 0;
  virtual void killTimer(unsigned id) = 0;
  // Asks for one paint of the scene.
  virtual void invalidate(bool erase) = 0;
  // True once after a repaint request that asked for erasing, where the
  // window system leaves erasing to the saver.
  virtual bool takeErase() = 0;
  // Ends the scene's ticks and paints for good.
  virtual void stop() = 0;
  // The buffer of width x height screen pixels this paint's frame goes to;
  // a null bitmap when none can be had (the frame is then drawn and not
  // shown).
  virtual SceneBuffer takeBuffer(int width, int height) = 0;
  // Shows `frame`, the buffer taken for this paint, which holds the whole
  // frame; `changed` names rectangles that hold every pixel where it
  // differs from the frame shown before it (from whichever buffer).
  virtual void present(const Bitmap& frame, const std::vector<PixelRect>& changed) = 0;
  // True when the port shows a frame of the scene's logical size enlarged
  // `scale` times itself (its window system can). The scene then takes
  // buffers of its logical size and shows each with presentEnlarged. Asked
  // before every seen paint: a port that loses the means says false from
  // then on, and the scene enlarges its frames itself again.
  virtual bool enlargesFrames(int /*scale*/) { return false; }
  // Shows `frame`, of the logical size and the buffer taken for this
  // paint, enlarged as `view` says; `changed`, in the frame's pixels, holds
  // every pixel where it differs from the frame shown before it. Called
  // only on a port whose enlargesFrames said true for the paint.
  virtual void presentEnlarged(const Bitmap& /*frame*/, const std::vector<PixelRect>& /*changed*/,
                               const EnlargedView& /*view*/) {}
};

// What the window system does for the saver as a whole.
class SaverLoop {
 public:
  virtual ~SaverLoop() = default;
  // Ends the saver once the message now being handled is done.
  virtual void requestEnd() = 0;
  // Ends the event loop with `exitCode`.
  virtual void quit(int exitCode) = 0;
  // The window system's own answer to a message once the saver's rules
  // have seen it.
  virtual LResult defaultHandling(Message message, WParam wParam, LParam lParam);
};

class LiveScene;

// One run of the saver: its procedure, whether it is full screen, and
// whether it is ending.
class LiveSaver {
 public:
  LiveSaver(SaverLoop& loop, WindowProc procedure, const ResourceModule* module, bool fullScreen)
      : loop_(loop), procedure_(procedure), module_(module), fullScreen_(fullScreen) {}
  LiveSaver(const LiveSaver&) = delete;
  LiveSaver& operator=(const LiveSaver&) = delete;

  WindowProc procedure() const { return procedure_; }
  const ResourceModule* module() const { return module_; }
  bool fullScreen() const { return fullScreen_; }
  bool ending() const { return ending_; }
  SaverLoop& loop() { return loop_; }
  // From now on no message but WM_DESTROY reaches a scene. True the first
  // time only.
  bool beginEnd();
  // A scene's procedure asked to quit. It ends the event loop, except from
  // a scene that ends alone, to start anew or because its monitor went.
  void sceneQuit(int exitCode);
  // The default handling of a scene's message: the end rules of a full-
  // screen saver, with the pointer judged by `pointer`.
  LResult defaultProc(const PointerRule& pointer, Message message, WParam wParam, LParam lParam);

 private:
  friend class LiveWindow;
  SaverLoop& loop_;
  WindowProc procedure_;
  const ResourceModule* module_;
  bool fullScreen_;
  bool ending_ = false;
  bool endRequested_ = false;
  int endingAlone_ = 0;
};

// The scenes of one window (or Wayland surface) and its pointer. Input goes
// to the first scene: the rules that end the saver are the window's, not
// each scene's.
class LiveWindow {
 public:
  using PortMaker = std::function<std::unique_ptr<ScenePort>(LiveScene& scene)>;

  // `firstMonitor` counts the monitor of the window's first scene among the
  // saver's monitors, where each monitor has a window of its own.
  LiveWindow(LiveSaver& saver, PortMaker makePort, std::size_t firstMonitor = 0)
      : saver_(saver), makePort_(std::move(makePort)), firstMonitor_(firstMonitor) {}
  ~LiveWindow();
  LiveWindow(const LiveWindow&) = delete;
  LiveWindow& operator=(const LiveWindow&) = delete;

  LiveSaver& saver() { return saver_; }
  const std::vector<std::unique_ptr<LiveScene>>& scenes() const { return scenes_; }
  PointerRule& pointer() { return pointer_; }
  // Keeps each scene whose place, scale and size stay (its rectangle may
  // grow or shrink by less than a logical pixel), ends the others alone and
  // starts the new ones, each asked to paint at once. False when the layouts
  // are the ones running.
  bool applyLayouts(const std::vector<SceneLayout>& layouts);
  // Ends every scene, alone or as part of the saver's end.
  void endScenes(bool alone);
  LResult deliverInput(Message message, WParam wParam, LParam lParam);
  // The window system reports the pointer at (x, y) screen pixels of the
  // window; a move goes to the end rules once the window is shown.
  void pointerAt(int x, int y);
  // The window lost its pixels: every scene's next frame goes to it whole.
  void exposed();
  // The window system says whether anyone can see the window (it may be
  // covered or unmapped). Unseen scenes go on ticking and painting, so that
  // their clock and state advance as ever, but rasterise and send nothing;
  // seen again, each shows its current frame whole.
  void setSeen(bool seen);
  bool seen() const { return seen_; }

 private:
  friend class LiveScene;
  LiveSaver& saver_;
  PortMaker makePort_;
  std::size_t firstMonitor_;
  std::vector<std::unique_ptr<LiveScene>> scenes_;
  PointerRule pointer_;
  bool seen_ = true;
};

// One scene: the window operations of its procedure in its own rectangle of
// the window. Above scale 1 the scene paints a frame of its logical size:
// into the port's buffer where the port enlarges frames itself, else into a
// frame of its own, enlarged into the buffer only where it changed.
class LiveScene final : public WindowHost {
 public:
  // `monitor` counts the saver's monitors from 0, the first one's.
  LiveScene(LiveWindow& window, const SceneLayout& layout, std::size_t monitor = 0);
  LiveScene(const LiveScene&) = delete;
  LiveScene& operator=(const LiveScene&) = delete;

  const SceneLayout& layout() const { return layout_; }
  ScenePort& port() { return *port_; }
  // Moves the running scene to `layout`, of the same scale and scene size.
  void moveTo(const SceneLayout& layout);
  void exposed();
  // Sends a message to the scene's procedure, unless the scene or the saver
  // is ending (WM_DESTROY always reaches a running scene).
  LResult deliver(Message message, WParam wParam, LParam lParam);
  void start();
  // Ends the scene: WM_DESTROY, then no more ticks or paints.
  void end();

  const ResourceModule* moduleInstance() override { return saver_.module(); }
  int systemMetric(SystemMetric metric) override {
    return metric == SystemMetric::ScreenWidth ? layout_.sceneWidth : layout_.sceneHeight;
  }
  Surface* beginPaint() override;
  void endPaint(Surface* paintSurface) override;
  void setTimer(unsigned id, unsigned milliseconds) override { port_->setTimer(id, milliseconds); }
  void killTimer(unsigned id) override { port_->killTimer(id); }
  void invalidate(bool erase) override { port_->invalidate(erase); }
  void postQuitMessage(int exitCode) override { saver_.sceneQuit(exitCode); }
  std::int64_t clockSeconds() override;
  SceneVariation sceneVariation() override;
  LResult defaultProc(Window* window, Message message, WParam wParam, LParam lParam) override;

 private:
  LiveWindow& owner_;
  LiveSaver& saver_;
  SceneLayout layout_;
  std::size_t monitor_;
  Window window_;
  Surface paintSurface_;
  BitmapHandle logicalFrame_;
  SceneBuffer painting_;
  bool running_ = false;
  bool wholePending_ = true;
  // The port enlarges this scene's frames (see ScenePort::enlargesFrames).
  bool portEnlarges_ = false;
  // The buffer the last frame was enlarged into, and its margin's colour.
  const Bitmap* enlargedInto_ = nullptr;
  Pixel enlargedMargin_ = kPixelOpaque;
  std::vector<PixelRect> changed_;
  std::vector<Rect> frameChanges_;
  std::unique_ptr<ScenePort> port_;
};
