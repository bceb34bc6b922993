// The screen saver framework's entry: reads the command line, then runs the
// configuration dialog, the full-screen saver or the preview.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "hosts/win32/configure_dialog_win32.h"
#include "hosts/win32/gdi_text.h"
#include "hosts/win32/render_win32.h"
#include "hosts/win32/saver_window.h"
#include "hosts/win32/wide_text.h"
#include "saver/saver.h"

namespace {

constexpr int kBadCommandLine = -1;

HWND handleOf(unsigned long window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }

// The owner of the configuration dialog: the window the command line names
// while it exists, else the foreground window when /c asked for an owner.
HWND dialogOwner(const Invocation& invocation) {
  HWND named = handleOf(invocation.ownerWindow);
  if (named != nullptr && IsWindow(named)) return named;
  return invocation.ownerFromActive || named != nullptr ? GetForegroundWindow() : nullptr;
}

// The arguments in UTF-8, taken from the wide command line: a file name
// outside the system's code page keeps every character.
std::vector<std::string> commandLineArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int index = 1; index < count; ++index) arguments.push_back(utf8From(wide[index]));
  LocalFree(wide);
  return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const std::vector<std::string> arguments = commandLineArguments();
  const Invocation invocation = parseCommandLine(arguments, nullptr, SwitchRule::Windows);
  setRunOverrides(invocation.overrides);
  installGdiTextRenderer();
  switch (invocation.mode) {
    case Mode::Configure:
      return runConfigurationDialog(instance, dialogOwner(invocation));
    case Mode::FullScreen:
      return runFullScreen(instance, ScreenSaverProc);
    case Mode::Preview:
      return runPreview(instance, handleOf(invocation.targetWindow), ScreenSaverProc);
    case Mode::Password:
      // Only Windows 9x keeps a screen saver password.
      return 0;
    case Mode::Render:
      // Frames only: this build writes no trace.
      if (!invocation.render.tracePath.empty()) return kBadCommandLine;
      return runRender(instance, invocation.render.screen, invocation.render.frames, invocation.render.framesFolder,
                       invocation.render.every, ScreenSaverProc);
    default:
      return kBadCommandLine;
  }
}
