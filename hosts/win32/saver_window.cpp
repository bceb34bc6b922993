#include "hosts/win32/saver_window.h"

#include <ctime>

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

class SaverWindowHost final : public WindowHost {
 public:
  SaverWindowHost(HINSTANCE instance, WindowProc procedure, bool fullScreen)
      : instance_(instance), procedure_(procedure), fullScreen_(fullScreen) {
    // The full-screen window's client area starts at the screen's origin, so
    // the cursor's screen position is where its mouse messages count from.
    POINT cursor{};
    GetCursorPos(&cursor);
    origin_ = {cursor.x, cursor.y};
  }
  SaverWindowHost(const SaverWindowHost&) = delete;
  SaverWindowHost& operator=(const SaverWindowHost&) = delete;

  LRESULT dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    hwnd_ = hwnd;
    return procedure_(&window_, message, wParam, lParam);
  }

  const ResourceModule* moduleInstance() override { return moduleResources(instance_); }
  int systemMetric(SystemMetric metric) override {
    return GetSystemMetrics(metric == SystemMetric::ScreenWidth ? SM_CXSCREEN : SM_CYSCREEN);
  }
  Surface* beginPaint() override {
    paintDc_ = BeginPaint(hwnd_, &paint_);
    RECT client{};
    GetClientRect(hwnd_, &client);
    paintSurface_.selected = buffer_.resize(client.right, client.bottom) ? &buffer_.bitmap() : nullptr;
    return &paintSurface_;
  }
  void endPaint(Surface*) override {
    if (paintSurface_.selected != nullptr) {
      BitBlt(paintDc_, 0, 0, paintSurface_.selected->width, paintSurface_.selected->height, buffer_.dc(), 0, 0,
             SRCCOPY);
    }
    EndPaint(hwnd_, &paint_);
  }
  void setTimer(unsigned id, unsigned milliseconds) override { SetTimer(hwnd_, id, milliseconds, nullptr); }
  void killTimer(unsigned id) override { KillTimer(hwnd_, id); }
  void invalidate(bool erase) override { InvalidateRect(hwnd_, nullptr, erase ? TRUE : FALSE); }
  void postQuitMessage(int exitCode) override { PostQuitMessage(exitCode); }
  std::int64_t clockSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }

  LResult defaultProc(Window*, Message message, WParam wParam, LParam lParam) override {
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

 private:
  HINSTANCE instance_;
  WindowProc procedure_;
  bool fullScreen_;
  PointerOrigin origin_;
  bool closing_ = false;
  HWND hwnd_ = nullptr;
  Window window_{this, nullptr};
  PAINTSTRUCT paint_{};
  HDC paintDc_ = nullptr;
  // The window's pixels for the paint: the frame's copy lands here and goes
  // to the window in one blit.
  DibSection buffer_;
  Surface paintSurface_;
};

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

}  // namespace

int runFullScreen(HINSTANCE instance, WindowProc procedure) {
  if (!registerSaverClass(instance)) return -1;
  SaverWindowHost host(instance, procedure, true);
  ShowCursor(FALSE);
  HWND window = CreateWindowExA(WS_EX_TOPMOST, kClassName, "Screen Saver", WS_POPUP | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                instance, &host);
  if (window == nullptr) return -1;
  SetForegroundWindow(window);
  return runMessageLoop();
}

int runPreview(HINSTANCE instance, HWND parent, WindowProc procedure) {
  if (parent == nullptr || !IsWindow(parent) || !registerSaverClass(instance)) return -1;
  RECT client{};
  GetClientRect(parent, &client);
  SaverWindowHost host(instance, procedure, false);
  HWND window = CreateWindowExA(0, kClassName, "Preview", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                                parent, nullptr, instance, &host);
  if (window == nullptr) return -1;
  return runMessageLoop();
}
