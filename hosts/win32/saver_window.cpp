#include "hosts/win32/saver_window.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/frame_scale.h"
#include "platform/saver_end_rules.h"
#include "hosts/win32/dib_section.h"
#include "hosts/win32/resource_module.h"

namespace {

constexpr const char* kClassName = "WindowsScreenSaverClass";
constexpr int kIconId = 104;

// The shared end rules, and two that only Windows has: a key with Alt, and
// the loss of activation told to the window itself.
bool endsSaver(const PointerOrigin& origin, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSKEYDOWN) return true;
  if (message == WM_ACTIVATE) return LOWORD(wParam) == WA_INACTIVE;
  return endsFullScreenSaver(origin, message, wParam, lParam);
}

class SaverWindowHost;

// Where one scene goes: its rectangle of the window's client area, the scale
// it is shown at and the size the scene itself sees.
struct SceneLayout {
  RECT rect{};
  int scale = 1;
  int sceneWidth = 0;
  int sceneHeight = 0;
  bool operator==(const SceneLayout& other) const {
    return EqualRect(&rect, &other.rect) && scale == other.scale && sceneWidth == other.sceneWidth &&
           sceneHeight == other.sceneHeight;
  }
};

// One scene of the window: the window operations of the saver window
// procedure for its own rectangle, with its own timers (numbered apart from
// the other scenes') and its own pixels, enlarged by its scale into the
// window's paint.
class SceneSlot final : public WindowHost {
 public:
  SceneSlot(SaverWindowHost& owner, unsigned index, const SceneLayout& layout);
  SceneSlot(const SceneSlot&) = delete;
  SceneSlot& operator=(const SceneSlot&) = delete;

  const SceneLayout& layout() const { return layout_; }
  // The preview's one scene follows its window's size.
  void resize(const RECT& rect) { layout_.rect = rect; }
  LRESULT deliver(UINT message, WPARAM wParam, LPARAM lParam);

  const ResourceModule* moduleInstance() override;
  int systemMetric(SystemMetric metric) override {
    return metric == SystemMetric::ScreenWidth ? layout_.sceneWidth : layout_.sceneHeight;
  }
  Surface* beginPaint() override;
  void endPaint(Surface*) override;
  void setTimer(unsigned id, unsigned milliseconds) override;
  void killTimer(unsigned id) override;
  void invalidate(bool erase) override;
  void postQuitMessage(int exitCode) override;
  std::int64_t clockSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  LResult defaultProc(Window*, Message message, WParam wParam, LParam lParam) override;

 private:
  SaverWindowHost& owner_;
  unsigned index_;
  SceneLayout layout_;
  Window window_{this, nullptr};
  // The scene's pixels at the window's size: the frame's copy (enlarged
  // when the scale is above 1, from the logical frame) lands here and goes
  // to the window in one blit.
  DibSection buffer_;
  BitmapHandle logicalFrame_;
  Surface paintSurface_;
};

// Timer ids of scene n are n * kTimersPerScene + the scene's own id.
constexpr unsigned kTimersPerScene = 16;

class SaverWindowHost {
 public:
  SaverWindowHost(HINSTANCE instance, WindowProc procedure, bool fullScreen)
      : instance_(instance), procedure_(procedure), fullScreen_(fullScreen) {
    // The full-screen window's client area starts at the virtual screen's
    // origin; the end rules count the cursor's moves in screen positions.
    GetCursorPos(&cursor_);
    origin_ = {cursor_.x, cursor_.y};
  }
  SaverWindowHost(const SaverWindowHost&) = delete;
  SaverWindowHost& operator=(const SaverWindowHost&) = delete;

  // Mouse messages count from the window's client area, which starts at
  // (left, top) of the screen.
  void setWindowOrigin(int left, int top) { origin_ = {cursor_.x - left, cursor_.y - top}; }
  // The scenes the window runs; set before the window is made.
  void setLayouts(const std::vector<SceneLayout>& layouts) {
    for (const SceneLayout& layout : layouts) {
      scenes_.push_back(std::make_unique<SceneSlot>(*this, static_cast<unsigned>(scenes_.size()), layout));
    }
  }

  LRESULT dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LResult defaultProc(Message message, WParam wParam, LParam lParam);

  HINSTANCE instance() const { return instance_; }
  WindowProc procedure() const { return procedure_; }
  HWND hwnd() const { return hwnd_; }
  HDC paintDc() const { return paintDc_; }
  void sceneQuit(int exitCode) {
    if (!restarting_) PostQuitMessage(exitCode);
  }

 private:
  void paintScenes();
  // Monitors were added, removed or resized: the window covers the new
  // virtual screen and the scenes start again at the new layout.
  void displayChanged();

  HINSTANCE instance_;
  WindowProc procedure_;
  bool fullScreen_;
  POINT cursor_{};
  PointerOrigin origin_;
  bool closing_ = false;
  bool restarting_ = false;
  HWND hwnd_ = nullptr;
  PAINTSTRUCT paint_{};
  HDC paintDc_ = nullptr;
  std::vector<std::unique_ptr<SceneSlot>> scenes_;
};

std::vector<SceneLayout> fullScreenLayouts(RECT& virtualScreen);

SceneSlot::SceneSlot(SaverWindowHost& owner, unsigned index, const SceneLayout& layout)
    : owner_(owner), index_(index), layout_(layout) {
  if (layout_.scale > 1) logicalFrame_.reset(createBitmap(layout_.sceneWidth, layout_.sceneHeight));
}

LRESULT SceneSlot::deliver(UINT message, WPARAM wParam, LPARAM lParam) {
  return owner_.procedure()(&window_, message, wParam, lParam);
}

const ResourceModule* SceneSlot::moduleInstance() { return moduleResources(owner_.instance()); }

Surface* SceneSlot::beginPaint() {
  const int width = layout_.rect.right - layout_.rect.left;
  const int height = layout_.rect.bottom - layout_.rect.top;
  const bool ready = buffer_.resize(width, height);
  paintSurface_.selected = !ready ? nullptr : logicalFrame_ != nullptr ? logicalFrame_.get() : &buffer_.bitmap();
  return &paintSurface_;
}

void SceneSlot::endPaint(Surface*) {
  if (paintSurface_.selected == nullptr || owner_.paintDc() == nullptr) return;
  Bitmap& shown = buffer_.bitmap();
  if (logicalFrame_ != nullptr) {
    enlargeFrame(*logicalFrame_, layout_.scale, paintSurface_.backgroundColour, shown.pixels, shown.width,
                 shown.height, static_cast<std::size_t>(shown.width));
  }
  BitBlt(owner_.paintDc(), layout_.rect.left, layout_.rect.top, shown.width, shown.height, buffer_.dc(), 0, 0,
         SRCCOPY);
}

void SceneSlot::setTimer(unsigned id, unsigned milliseconds) {
  SetTimer(owner_.hwnd(), index_ * kTimersPerScene + id, milliseconds, nullptr);
}

void SceneSlot::killTimer(unsigned id) { KillTimer(owner_.hwnd(), index_ * kTimersPerScene + id); }

void SceneSlot::postQuitMessage(int exitCode) { owner_.sceneQuit(exitCode); }

void SceneSlot::invalidate(bool erase) { InvalidateRect(owner_.hwnd(), &layout_.rect, erase ? TRUE : FALSE); }

LResult SceneSlot::defaultProc(Window*, Message message, WParam wParam, LParam lParam) {
  return owner_.defaultProc(message, wParam, lParam);
}

LRESULT SaverWindowHost::dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  hwnd_ = hwnd;
  if (scenes_.empty()) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
      // Every scene is made and ends with the window.
      for (auto& scene : scenes_) scene->deliver(message, wParam, lParam);
      return 0;
    case WM_PAINT:
      paintScenes();
      return 0;
    case WM_DISPLAYCHANGE:
      if (fullScreen_) displayChanged();
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SIZE:
      if (!fullScreen_) {
        RECT client{};
        GetClientRect(hwnd, &client);
        scenes_.front()->resize(client);
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_TIMER: {
      const auto index = static_cast<std::size_t>(wParam / kTimersPerScene);
      if (index < scenes_.size()) return scenes_[index]->deliver(message, wParam % kTimersPerScene, lParam);
      return 0;
    }
    default:
      // Input, activation and power messages go to the first scene: the
      // rules that end the saver are the window's, not each scene's.
      return scenes_.front()->deliver(message, wParam, lParam);
  }
}

void SaverWindowHost::paintScenes() {
  // Only the scenes whose rectangle needs painting paint: each paint is one
  // frame of its scene.
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(hwnd_, update, FALSE);
  std::vector<SceneSlot*> due;
  for (auto& scene : scenes_) {
    if (RectInRegion(update, &scene->layout().rect)) due.push_back(scene.get());
  }
  DeleteObject(update);
  paintDc_ = BeginPaint(hwnd_, &paint_);
  for (SceneSlot* scene : due) scene->deliver(WM_PAINT, 0, 0);
  EndPaint(hwnd_, &paint_);
  paintDc_ = nullptr;
}

void SaverWindowHost::displayChanged() {
  RECT screen{};
  const std::vector<SceneLayout> layouts = fullScreenLayouts(screen);
  const bool unchanged = std::equal(layouts.begin(), layouts.end(), scenes_.begin(), scenes_.end(),
                                    [](const SceneLayout& layout, const auto& scene) { return layout == scene->layout(); });
  if (unchanged) return;
  // The old scenes end without ending the saver; their timers go with them.
  restarting_ = true;
  for (auto& scene : scenes_) scene->deliver(WM_DESTROY, 0, 0);
  restarting_ = false;
  scenes_.clear();
  SetWindowPos(hwnd_, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
               SWP_NOACTIVATE);
  setWindowOrigin(screen.left, screen.top);
  setLayouts(layouts);
  for (auto& scene : scenes_) scene->deliver(WM_CREATE, 0, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

LResult SaverWindowHost::defaultProc(Message message, WParam wParam, LParam lParam) {
  // The window's own paint begins and ends around the scenes' paints.
  if (message == WM_PAINT) return 0;
  if (fullScreen_) {
    if (message == WM_SETCURSOR) {
      SetCursor(nullptr);
      return TRUE;
    }
    if (!closing_ && endsSaver(origin_, message, wParam, lParam)) {
      closing_ = true;
      PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    }
  }
  return DefWindowProcA(hwnd_, message, wParam, lParam);
}

// The density of a monitor from GetDpiForMonitor (Windows 8.1 and later,
// in shcore.dll), else the base density.
double monitorDpi(HMONITOR monitor) {
  using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = [] {
    HMODULE shcore = LoadLibraryA("shcore.dll");
    return shcore == nullptr ? nullptr
                             : reinterpret_cast<GetDpiForMonitorCall>(
                                   reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
  }();
  constexpr int kEffectiveDpi = 0;
  UINT dpiX = 0;
  UINT dpiY = 0;
  if (getDpiForMonitor == nullptr || getDpiForMonitor(monitor, kEffectiveDpi, &dpiX, &dpiY) != S_OK || dpiX == 0) {
    return kBaseDpi;
  }
  return dpiX;
}

// A monitor's rectangle on the virtual screen and its scale.
struct MonitorArea {
  RECT rect{};
  int scale = 1;
  bool primary = false;
};

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  MonitorArea area{info.rcMonitor, 1, (info.dwFlags & MONITORINFOF_PRIMARY) != 0};
  MonitorDensity density;
  density.widthPixels = info.rcMonitor.right - info.rcMonitor.left;
  density.heightPixels = info.rcMonitor.bottom - info.rcMonitor.top;
  density.settingDpi = monitorDpi(monitor);
  area.scale = automaticScale(density);
  reinterpret_cast<std::vector<MonitorArea>*>(data)->push_back(area);
  return TRUE;
}

// The monitors, the primary one first; the whole screen when none is listed.
std::vector<MonitorArea> monitorAreas() {
  std::vector<MonitorArea> areas;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&areas));
  if (areas.empty()) {
    areas.push_back({RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, 1, true});
  }
  std::stable_partition(areas.begin(), areas.end(), [](const MonitorArea& area) { return area.primary; });
  return areas;
}

LRESULT CALLBACK saverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* host = reinterpret_cast<SaverWindowHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (host == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  return host->dispatch(hwnd, message, wParam, lParam);
}

bool registerSaverClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = saverWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconId));
  windowClass.lpszClassName = kClassName;
  return RegisterClassA(&windowClass) != 0;
}

int runMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

std::vector<SceneLayout> fullScreenLayouts(RECT& virtualScreen) {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  virtualScreen = {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  std::vector<SceneLayout> layouts;
  for (const MonitorArea& monitor : monitorAreas()) {
    const RECT rect{monitor.rect.left - left, monitor.rect.top - top, monitor.rect.right - left,
                    monitor.rect.bottom - top};
    const int scale = fittingScale(monitor.scale, rect.right - rect.left, rect.bottom - rect.top);
    layouts.push_back(SceneLayout{rect, scale, logicalLength(rect.right - rect.left, scale),
                                  logicalLength(rect.bottom - rect.top, scale)});
  }
  return layouts;
}

}  // namespace

int runFullScreen(HINSTANCE instance, WindowProc procedure) {
  if (!registerSaverClass(instance)) return -1;
  // One window over the whole virtual screen, with a scene on each monitor
  // at its own size and scale.
  RECT screen{};
  const std::vector<SceneLayout> layouts = fullScreenLayouts(screen);
  SaverWindowHost host(instance, procedure, true);
  host.setWindowOrigin(screen.left, screen.top);
  host.setLayouts(layouts);
  ShowCursor(FALSE);
  HWND window = CreateWindowExA(WS_EX_TOPMOST, kClassName, "Screen Saver", WS_POPUP | WS_VISIBLE, screen.left,
                                screen.top, screen.right - screen.left, screen.bottom - screen.top, nullptr, nullptr,
                                instance, &host);
  if (window == nullptr) return -1;
  SetForegroundWindow(window);
  return runMessageLoop();
}

int runPreview(HINSTANCE instance, HWND parent, WindowProc procedure) {
  if (parent == nullptr || !IsWindow(parent) || !registerSaverClass(instance)) return -1;
  RECT client{};
  GetClientRect(parent, &client);
  // The preview shows the top left of the primary monitor's scene at full
  // size.
  const MonitorArea primary = monitorAreas().front();
  const int primaryWidth = primary.rect.right - primary.rect.left;
  const int primaryHeight = primary.rect.bottom - primary.rect.top;
  const int scale = fittingScale(primary.scale, primaryWidth, primaryHeight);
  SaverWindowHost host(instance, procedure, false);
  host.setLayouts(
      {SceneLayout{client, 1, logicalLength(primaryWidth, scale), logicalLength(primaryHeight, scale)}});
  HWND window = CreateWindowExA(0, kClassName, "Preview", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                                parent, nullptr, instance, &host);
  if (window == nullptr) return -1;
  return runMessageLoop();
}
