// Picks the host from the command line and runs it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/display_choice.h"
#include "app/display_choice_probe.h"
#include "app/modules.h"
#include "hosts/caption_ink/caption_ink.h"
#include "hosts/end_signals/end_signals.h"
#include "hosts/wayland/wayland_host.h"
#include "hosts/x11/live_host.h"
#include "hosts/x11/x11_display.h"
#include "saver/saver.h"

namespace {

bool isEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}

// Opens each of standard input, output and error that is closed on
// /dev/null. Otherwise the next file or connection the program opens would
// take that number, and a message meant for standard error would land in
// it: in the X connection, a stray warning corrupts the protocol and the
// saver waits for ever on a reply that never comes.
void openClosedStandardStreams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    const int fd = open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
    if (fd >= 0 && fd != stream) {
      dup2(fd, stream);
      close(fd);
    }
  }
}

// The entry `entryName` of the module `moduleName`, loaded from its one
// place beside this program's own file; null after saying why it cannot be
// had, naming the module as `what`. A module stays loaded until the program
// ends, as Qt keeps objects of it to the last.
void* moduleEntry(std::string_view moduleName, const char* entryName, const char* what) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "tazuneko: cannot find the program's own file: %s\n", error.message().c_str());
    return nullptr;
  }
  const std::string path = modulePath(program.string(), TAZUNEKO_MODULE_FOLDER, moduleName);
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "tazuneko: cannot load %s: %s\n", what, dlerror());
    return nullptr;
  }
  void* entry = dlsym(module, entryName);
  if (entry == nullptr) std::fprintf(stderr, "tazuneko: %s is not %s of this program\n", path.c_str(), what);
  return entry;
}

// Runs the dialog; 1 when its module cannot be had.
int runDialogModule(unsigned long ownerWindowId) {
  auto* entry =
      reinterpret_cast<DialogModuleEntry*>(moduleEntry(kDialogModule, kDialogModuleEntry, "the settings dialog"));
  return entry != nullptr ? entry(ownerWindowId) : 1;
}

// Runs the mode of the command line through a module's entry; 1 when the
// module cannot be had.
int runModeModule(std::string_view moduleName, const char* entryName, const char* what, int argc, char** argv) {
  auto* entry = reinterpret_cast<ModeModuleEntry*>(moduleEntry(moduleName, entryName, what));
  return entry != nullptr ? entry(argc, argv) : 1;
}

// The child that measures the captions' ink for a live saver: the
// off-screen module draws each caption once through Qt and hands its ink
// over, so that the saver itself never loads Qt.
int measureCaptionInk(int fd) {
  auto* entry = reinterpret_cast<CaptionInkModuleEntry*>(
      moduleEntry(kOffscreenModule, kCaptionInkModuleEntry, "the captions' text renderer"));
  return entry != nullptr ? entry(fd) : 1;
}

// The dialog on Qt's Wayland platform: fixed in size, and with no owner, as
// Wayland has no windows of other programs to name.
int runWaylandConfiguration() {
  if (isEmptyVariable("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "wayland", 1);
  return runDialogModule(0);
}

// The dialog on Qt's X11 platform, which aborts without a display: the
// display is checked here first. It also names the active window when the
// dialog is to be owned by it. The checking connection stays open until the
// dialog ends: were it the server's only client, closing it would let the
// server reset, and Qt's own connection, made a moment later, could be
// refused during the reset.
int runX11Configuration(const Invocation& invocation) {
  if (isEmptyVariable("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  const std::string_view platform = std::getenv("QT_QPA_PLATFORM");
  const bool onX11 = platform.starts_with("xcb");
  unsigned long owner = invocation.ownerWindow;
  XDisplay display;
  std::string error;
  const bool haveDisplay = openDisplay(display, error);
  if (!haveDisplay && onX11) {
    std::fprintf(stderr, "tazuneko: %s\n", error.c_str());
    return 1;
  }
  if (haveDisplay && invocation.ownerFromActive) owner = activeWindow(display);
  return runDialogModule(owner);
}

LiveTarget liveTarget(const Invocation& invocation) {
  switch (invocation.mode) {
    case Mode::FullScreen:
      return {LiveTargetKind::FullScreen, 0, {}, invocation.scale};
    case Mode::Preview:
      return {LiveTargetKind::Preview, invocation.targetWindow, invocation.targetWindowText, invocation.scale};
    case Mode::Window:
      return {LiveTargetKind::OwnWindow, 0, {}, invocation.scale};
    default:
      return {LiveTargetKind::ForeignWindow, invocation.targetWindow, invocation.targetWindowText, invocation.scale};
  }
}

// A compositor answers its first round trip in milliseconds; this only
// bounds the wait for one that does not.
constexpr std::chrono::milliseconds kWaylandAnswerLimit{2000};

// The window system for a live mode or the dialog; None after saying in one
// line that there is none.
DisplayChoice displayFor(const Invocation& invocation) {
  DisplayEnvironment environment;
  environment.waylandRunning = waylandCompositorAnswers(kWaylandAnswerLimit);
  environment.x11Named = !isEmptyVariable("DISPLAY");
  const DisplayChoice choice = chooseDisplay(invocation, environment);
  if (choice == DisplayChoice::None) {
    std::fputs(
        isEmptyVariable("WAYLAND_DISPLAY")
            ? "tazuneko: no display: neither WAYLAND_DISPLAY nor DISPLAY is set\n"
            : "tazuneko: no display: WAYLAND_DISPLAY names no running Wayland compositor and DISPLAY is not set\n",
        stderr);
  }
  return choice;
}

int runLive(const Invocation& invocation) {
  const DisplayChoice display = displayFor(invocation);
  if (display == DisplayChoice::None) return 1;
  // Before any connection or thread of the saver's: the child starts as a
  // copy of the program as it is now.
  std::string error;
  if (!startCaptionInk(measureCaptionInk, error)) {
    std::fprintf(stderr, "tazuneko: cannot draw the captions: %s\n", error.c_str());
  }
  switch (display) {
    case DisplayChoice::None:
      return 1;
    case DisplayChoice::Wayland: {
      const WaylandTargetKind kind =
          invocation.mode == Mode::Window ? WaylandTargetKind::OwnWindow : WaylandTargetKind::FullScreen;
      return runWaylandSaver(kind, invocation.scale, ScreenSaverProc);
    }
    case DisplayChoice::X11:
      break;
  }
  return runLiveSaver(liveTarget(invocation), ScreenSaverProc);
}

int runConfiguration(const Invocation& invocation) {
  switch (displayFor(invocation)) {
    case DisplayChoice::None:
      return 1;
    case DisplayChoice::Wayland:
      return runWaylandConfiguration();
    case DisplayChoice::X11:
      break;
  }
  return runX11Configuration(invocation);
}

bool isLiveMode(Mode mode) {
  return mode == Mode::FullScreen || mode == Mode::Preview || mode == Mode::Root || mode == Mode::WindowId ||
         mode == Mode::Window;
}

bool isModuleMode(Mode mode) {
  return mode == Mode::Render || mode == Mode::Gallery || mode == Mode::Record || mode == Mode::Idle;
}

// Runs the mode the command line chose; returns the exit code.
int runMode(int argc, char** argv, const Invocation& invocation) {
  // Before anything that can wait on a display server or the system bus: a
  // live saver ends through its event loop, any other mode at once. A mode
  // of a module installs the module's own.
  if (!isModuleMode(invocation.mode) &&
      !installEndSignalsOrSayWhy(isLiveMode(invocation.mode) ? SignalEnding::ThroughEventLoop : SignalEnding::AtOnce)) {
    return 1;
  }
  switch (invocation.mode) {
    case Mode::Error:
      std::fprintf(stderr, "tazuneko: %s\n", invocation.error.c_str());
      return 255;
    case Mode::Help:
      std::fputs(usageText(), stdout);
      return 0;
    case Mode::Version:
      std::printf("tazuneko %s\n", TAZUNEKO_VERSION);
      return 0;
    case Mode::Render:
    case Mode::Gallery:
    case Mode::Record:
      return runModeModule(kOffscreenModule, kOffscreenModuleEntry, "the off-screen renderer", argc, argv);
    case Mode::Password:
      return 0;
    case Mode::Configure:
      return runConfiguration(invocation);
    case Mode::Idle:
      return runModeModule(kIdleModule, kIdleModuleEntry, "the idle watcher", argc, argv);
    case Mode::FullScreen:
    case Mode::Preview:
    case Mode::Root:
    case Mode::WindowId:
    case Mode::Window:
      return runLive(invocation);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  openClosedStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const Invocation invocation = parseCommandLine(arguments, std::getenv("XSCREENSAVER_WINDOW"));
  setRunOverrides(invocation.overrides);
  // Memory that runs out ends any mode as a failure; unwinding removes the
  // temporary file of a write in progress.
  try {
    return runMode(argc, argv, invocation);
  } catch (const std::bad_alloc&) {
    std::fputs("tazuneko: out of memory\n", stderr);
    return 1;
  }
}
