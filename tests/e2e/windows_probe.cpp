// What the Wine test asks of the running program, from inside Wine:
//   windows_probe.exe power EVENT   posts WM_POWERBROADCAST with wParam EVENT to
//                                   the screen saver, as the system does
//   windows_probe.exe message       prints the text of the open message box
//                                   (UTF-8)
//   windows_probe.exe cover X Y W H shows a green window over that rectangle
//                                   of the screen, above the saver and never
//                                   active, until the program is killed
// Exits 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The static control that holds a message box's text.
constexpr int kMessageTextId = 0xFFFF;

BOOL CALLBACK findMessageBox(HWND window, LPARAM found) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (std::wcscmp(className, L"#32770") != 0 || GetDlgItem(window, kMessageTextId) == nullptr) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

int printMessageText() {
  HWND box = nullptr;
  EnumWindows(findMessageBox, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return 1;
  wchar_t text[2048] = {};
  GetDlgItemTextW(box, kMessageTextId, text, 2048);
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
  std::fwrite(bytes.data(), 1, std::strlen(bytes.c_str()), stdout);
  return 0;
}

// Green, a colour the scene never draws, so that what is left of the cover
// on the screen can be told from the scene.
int showCover(int left, int top, int width, int height) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
  windowClass.lpszClassName = L"TazunekoTestCover";
  if (RegisterClassW(&windowClass) == 0) return 1;
  HWND cover = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"Cover",
                               WS_POPUP, left, top, width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (cover == nullptr) return 1;
  ShowWindow(cover, SW_SHOWNOACTIVATE);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "power") == 0) {
    HWND saver = FindWindowW(L"WindowsScreenSaverClass", nullptr);
    if (saver == nullptr) return 1;
    return PostMessageW(saver, WM_POWERBROADCAST, std::strtoul(argv[2], nullptr, 0), 0) ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "message") == 0) return printMessageText();
  if (argc == 6 && std::strcmp(argv[1], "cover") == 0) {
    return showCover(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  }
  return 2;
}
