#include "hosts/win32/saver_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "hosts/live/live_saver.h"
#include "hosts/win32/dib_section.h"
#include "hosts/win32/resource_module.h"
#include "platform/frame_scale.h"
#include "platform/saver_end_rules.h"
#include "saver/scene_limits.h"

namespace {

constexpr const char* kClassName = "WindowsScreenSaverClass";
constexpr int kIconId = 104;
// Timer ids of a scene are its serial number times this plus the scene's
// own id, so that each WM_TIMER finds its scene.
constexpr UINT_PTR kTimersPerScene = 16;

PixelRect pixelRect(const RECT& rect) { return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}; }
RECT windowsRect(const PixelRect& rect) { return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}; }

class SaverWindowHost;

struct DeleteRegion {
  void operator()(HRGN region) const { DeleteObject(region); }
};

// Where one scene goes: its rectangle of the window's client area, with its
// own timers and its own pixels. Each paint copies into the window only the
// rectangles of the frame that changed, and what the window lost.
class Win32ScenePort final : public ScenePort {
 public:
  Win32ScenePort(SaverWindowHost& owner, LiveScene& scene, UINT_PTR serial)
      : owner_(owner), scene_(scene), timerBase_(serial * kTimersPerScene) {}

  bool ownsTimer(UINT_PTR id) const { return id >= timerBase_ && id < timerBase_ + kTimersPerScene; }
  UINT_PTR timerBase() const { return timerBase_; }

  void setTimer(unsigned id, unsigned milliseconds) override;
  void killTimer(unsigned id) override;
  void invalidate(bool erase) override;
  // Windows erases through the window's own WM_ERASEBKGND.
  bool takeErase() override { return false; }
  void stop() override {
    for (unsigned id = 0; id < kTimersPerScene; ++id) killTimer(id);
  }
  SceneBuffer takeBuffer(int width, int height) override {
    const bool sized = buffer_.bitmap().width == width && buffer_.bitmap().height == height;
    if (!buffer_.resize(width, height)) return {};
    // A new section holds nothing of the frames before.
    if (!sized) shown_ = {};
    return {&buffer_.bitmap(), &shown_};
  }
  void present(const Bitmap& frame, const std::vector<PixelRect>& changed) override;

 private:
  void copyToWindow(const PixelRect& rect) const;

  SaverWindowHost& owner_;
  LiveScene& scene_;
  UINT_PTR timerBase_;
  DibSection buffer_;
  ShownFrame shown_;
};

// The end of the saver and the framework's own handling of its window.
class Win32SaverLoop final : public SaverLoop {
 public:
  explicit Win32SaverLoop(SaverWindowHost& owner) : owner_(owner) {}
  void requestEnd() override;
  void quit(int exitCode) override { PostQuitMessage(exitCode); }
  LResult defaultHandling(Message message, WParam wParam, LParam lParam) override;

 private:
  SaverWindowHost& owner_;
};

class SaverWindowHost {
 public:
  SaverWindowHost(HINSTANCE instance, WindowProc procedure, bool fullScreen, std::vector<SceneLayout> layouts)
      : instance_(instance),
        loop_(*this),
        saver_(loop_, procedure, moduleResources(instance), fullScreen),
        layouts_(std::move(layouts)),
        window_(saver_,
                [this](LiveScene& scene) { return std::make_unique<Win32ScenePort>(*this, scene, nextSerial_++); }) {}
  SaverWindowHost(const SaverWindowHost&) = delete;
  SaverWindowHost& operator=(const SaverWindowHost&) = delete;

  // The client area starts at (left, top) of the screen: the pointer's
  // slack is measured from where it stands now.
  void placeWindow(int left, int top) {
    POINT cursor{};
    GetCursorPos(&cursor);
    pointerReported(window_.pointer(), cursor.x - left, cursor.y - top);
    pointerWindowShown(window_.pointer());
    left_ = left;
    top_ = top;
  }

  LRESULT dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd() const { return hwnd_; }
  // The DC a paint copies its frames through, null outside a paint.
  HDC frameDc() const { return frameDc_; }
  // What the window system asked this paint to repaint, in client pixels.
  const std::vector<PixelRect>& repaintRects() const { return repaint_; }
  bool fullScreen() const { return saver_.fullScreen(); }
  void requestEnd() {
    if (!closing_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    closing_ = true;
  }

 private:
  void paintScenes();
  // Monitors were added, removed or resized: the window covers the new
  // virtual screen and the scenes follow the new layout.
  void displayChanged();

  HINSTANCE instance_;
  Win32SaverLoop loop_;
  LiveSaver saver_;
  std::vector<SceneLayout> layouts_;
  UINT_PTR nextSerial_ = 1;
  int left_ = 0;
  int top_ = 0;
  bool closing_ = false;
  HWND hwnd_ = nullptr;
  PAINTSTRUCT paint_{};
  HDC frameDc_ = nullptr;
  std::vector<PixelRect> repaint_;
  // Last, so that its scenes end before the rest goes.
  LiveWindow window_;
};

std::vector<SceneLayout> fullScreenLayouts(RECT& virtualScreen);

void Win32ScenePort::setTimer(unsigned id, unsigned milliseconds) {
  SetTimer(owner_.hwnd(), timerBase_ + id, milliseconds, nullptr);
}

void Win32ScenePort::killTimer(unsigned id) { KillTimer(owner_.hwnd(), timerBase_ + id); }

// The paint is asked for through the scene's top left pixel alone, as the
// frame copies what changed whatever the update region holds: the rest of
// that region is what the system itself asked to have repainted (pixels the
// window lost), which the paint copies from the frame as well.
void Win32ScenePort::invalidate(bool erase) {
  const PixelRect& scene = scene_.layout().rect;
  const RECT pixel{scene.x, scene.y, scene.x + 1, scene.y + 1};
  InvalidateRect(owner_.hwnd(), &pixel, erase ? TRUE : FALSE);
}

void Win32ScenePort::present(const Bitmap&, const std::vector<PixelRect>& changed) {
  if (owner_.frameDc() == nullptr) return;
  for (const PixelRect& rect : changed) copyToWindow(rect);
  // The section holds the whole frame: what the window system asked for
  // comes from it too, unless a changed rectangle has copied it already.
  const PixelRect& scene = scene_.layout().rect;
  const RECT sceneRect = windowsRect(scene);
  for (const PixelRect& asked : owner_.repaintRects()) {
    const RECT askedRect = windowsRect(asked);
    RECT lost{};
    if (!IntersectRect(&lost, &askedRect, &sceneRect)) continue;
    OffsetRect(&lost, -scene.x, -scene.y);
    const PixelRect inScene = pixelRect(lost);
    if (std::none_of(changed.begin(), changed.end(),
                     [&](const PixelRect& rect) { return containsRect(rect, inScene); })) {
      copyToWindow(inScene);
    }
  }
}

void Win32ScenePort::copyToWindow(const PixelRect& rect) const {
  const PixelRect& scene = scene_.layout().rect;
  BitBlt(owner_.frameDc(), scene.x + rect.x, scene.y + rect.y, rect.width, rect.height, buffer_.dc(), rect.x, rect.y,
         SRCCOPY);
}

void Win32SaverLoop::requestEnd() { owner_.requestEnd(); }

LResult Win32SaverLoop::defaultHandling(Message message, WParam wParam, LParam lParam) {
  // The window's own paint begins and ends around the scenes' paints.
  if (message == WM_PAINT) return 0;
  if (owner_.fullScreen()) {
    if (message == WM_SETCURSOR) {
      SetCursor(nullptr);
      return TRUE;
    }
    // Two end rules only Windows has: a key with Alt, and the loss of
    // activation told to the window itself.
    if (message == WM_SYSKEYDOWN || (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE)) owner_.requestEnd();
  }
  return DefWindowProcA(owner_.hwnd(), message, wParam, lParam);
}

LRESULT SaverWindowHost::dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  hwnd_ = hwnd;
  switch (message) {
    case WM_CREATE:
      window_.applyLayouts(layouts_);
      return 0;
    case WM_DESTROY:
      saver_.beginEnd();
      window_.endScenes(false);
      return 0;
    case WM_PAINT:
      paintScenes();
      return 0;
    case WM_DISPLAYCHANGE:
      if (fullScreen()) displayChanged();
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SIZE:
      if (!fullScreen() && !window_.scenes().empty()) {
        RECT client{};
        GetClientRect(hwnd, &client);
        SceneLayout layout = window_.scenes().front()->layout();
        layout.rect = pixelRect(client);
        window_.applyLayouts({layout});
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_TIMER:
      for (const auto& scene : window_.scenes()) {
        const auto& port = static_cast<const Win32ScenePort&>(scene->port());
        if (port.ownsTimer(wParam)) return scene->deliver(message, wParam - port.timerBase(), lParam);
      }
      return 0;
    case WM_MOUSEMOVE:
      window_.pointerAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    default:
      if (window_.scenes().empty()) return DefWindowProcA(hwnd, message, wParam, lParam);
      // Input, activation and power messages go to the first scene: the
      // rules that end the saver are the window's, not each scene's.
      return window_.deliverInput(message, wParam, lParam);
  }
}

// The rectangles of `region`.
std::vector<PixelRect> regionRects(HRGN region) {
  std::vector<PixelRect> rects;
  const DWORD size = GetRegionData(region, 0, nullptr);
  if (size == 0) return rects;
  std::vector<std::byte> data(size);
  auto* header = reinterpret_cast<RGNDATA*>(data.data());
  if (GetRegionData(region, size, header) == 0) return rects;
  const auto* listed = reinterpret_cast<const RECT*>(header->Buffer);
  for (DWORD index = 0; index < header->rdh.nCount; ++index) rects.push_back(pixelRect(listed[index]));
  return rects;
}

void SaverWindowHost::paintScenes() {
  // Only the scenes whose rectangle needs painting paint: each paint is one
  // frame of its scene.
  const std::unique_ptr<std::remove_pointer_t<HRGN>, DeleteRegion> update(CreateRectRgn(0, 0, 0, 0));
  GetUpdateRgn(hwnd_, update.get(), FALSE);
  std::vector<LiveScene*> due;
  for (const auto& scene : window_.scenes()) {
    const RECT rect = windowsRect(scene->layout().rect);
    if (RectInRegion(update.get(), &rect)) due.push_back(scene.get());
  }
  repaint_ = regionRects(update.get());
  BeginPaint(hwnd_, &paint_);
  // The paint's own DC is clipped to the update region, which holds little
  // more than the pixel each scene asked through: the frames go through a
  // DC of the whole window.
  frameDc_ = GetDC(hwnd_);
  for (LiveScene* scene : due) scene->deliver(WM_PAINT, 0, 0);
  ReleaseDC(hwnd_, frameDc_);
  frameDc_ = nullptr;
  repaint_.clear();
  EndPaint(hwnd_, &paint_);
}

void SaverWindowHost::displayChanged() {
  RECT screen{};
  const std::vector<SceneLayout> layouts = fullScreenLayouts(screen);
  if (!window_.applyLayouts(layouts)) return;
  SetWindowPos(hwnd_, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
               SWP_NOACTIVATE);
  // The pointer's origin stays where it was on the screen.
  PointerRule& pointer = window_.pointer();
  pointer.origin = {pointer.origin.x + left_ - screen.left, pointer.origin.y + top_ - screen.top};
  pointer.last = {pointer.last.x + left_ - screen.left, pointer.last.y + top_ - screen.top};
  left_ = screen.left;
  top_ = screen.top;
  InvalidateRect(hwnd_, nullptr, TRUE);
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

// A monitor of the screen, and whether it is the primary one.
struct ListedMonitor {
  MonitorArea area;
  bool primary = false;
};

MonitorDensity densityOf(const PixelRect& rect, double dpi) {
  MonitorDensity density{rect.width, rect.height};
  density.settingDpi = dpi;
  return density;
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  const PixelRect rect = pixelRect(info.rcMonitor);
  reinterpret_cast<std::vector<ListedMonitor>*>(data)->push_back(
      {{rect, densityOf(rect, monitorDpi(monitor))}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

// The monitors on the screen, the primary one first, each moved by
// (-left, -top); the whole screen when none is listed.
std::vector<MonitorArea> monitorAreas(int left = 0, int top = 0) {
  std::vector<ListedMonitor> listed;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&listed));
  if (listed.empty()) {
    const PixelRect screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    listed.push_back({{screen, densityOf(screen, kBaseDpi)}, true});
  }
  std::stable_partition(listed.begin(), listed.end(), [](const ListedMonitor& monitor) { return monitor.primary; });
  std::vector<MonitorArea> areas;
  for (ListedMonitor& monitor : listed) {
    monitor.area.rect.x -= left;
    monitor.area.rect.y -= top;
    areas.push_back(monitor.area);
  }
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
  return layoutScenes(SceneSpread::EachMonitor, monitorAreas(left, top), pixelRect(virtualScreen), 0,
                      {kMaxSceneSide, kMaxScenePixels});
}

}  // namespace

int runFullScreen(HINSTANCE instance, WindowProc procedure) {
  if (!registerSaverClass(instance)) return -1;
  // One window over the whole virtual screen, with a scene on each monitor
  // at its own size and scale.
  RECT screen{};
  SaverWindowHost host(instance, procedure, true, fullScreenLayouts(screen));
  host.placeWindow(screen.left, screen.top);
  ShowCursor(FALSE);
  HWND window =
      CreateWindowExA(WS_EX_TOPMOST, kClassName, "Screen Saver", WS_POPUP | WS_VISIBLE, screen.left, screen.top,
                      screen.right - screen.left, screen.bottom - screen.top, nullptr, nullptr, instance, &host);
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
  SaverWindowHost host(
      instance, procedure, false,
      layoutScenes(SceneSpread::Preview, monitorAreas(), pixelRect(client), 0, {kMaxSceneSide, kMaxScenePixels}));
  HWND window = CreateWindowExA(0, kClassName, "Preview", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                                parent, nullptr, instance, &host);
  if (window == nullptr) return -1;
  return runMessageLoop();
}
