// Posts one power event to the running screen saver, as the system does:
//   windows_power_event.exe EVENT      (EVENT is the wParam of WM_POWERBROADCAST)
// Exits 1 when no saver window is found.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND saver = FindWindowW(L"WindowsScreenSaverClass", nullptr);
  if (saver == nullptr) return 1;
  const WPARAM event = std::strtoul(argv[1], nullptr, 0);
  return PostMessageW(saver, WM_POWERBROADCAST, event, 0) ? 0 : 1;
}
