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

#include <QGuiApplication>

#include "app/command_line.h"
#include "app/display_choice.h"
#include "app/dialog_module.h"
#include "app/display_choice_probe.h"
#include "hosts/end_signals/end_signals.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/recording.h"
#include "hosts/idle_watch/idle_watch.h"
#include "hosts/idle_watch/saver_arguments.h"
#include "hosts/wayland/wayland_host.h"
#include "hosts/x11/live_host.h"
#include "hosts/x11/x11_display.h"
#include "hosts/qt_text/text_renderer.h"
#include "platform/frame_scale.h"
#include "saver/saver.h"

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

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

// Qt warns when XDG_RUNTIME_DIR is unset, as it often is under screen-saver
// daemons and in headless runs; the saver never uses that folder, so the
// warning would only be noise on the daemon's log.
void dropRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: "))) return;
  qtDefaultHandler(type, context, message);
}

// The headless modes draw text through Qt on its off-screen platform, so
// they need no display.
int runOffscreen(int argc, char** argv, const Invocation& invocation) {
  const OffscreenQt qt(argc, argv);
  // Without a monitor to measure, --scale auto goes by the screen's height.
  const RenderOptions& render = invocation.render;
  SimulatedScreen screen = render.screen;
  screen.scale = invocation.scale != 0 ? invocation.scale : automaticScale(MonitorDensity{screen.width, screen.height});
  if (invocation.mode == Mode::Gallery) return writeGallery(invocation.galleryFolder, screen.scale);
  if (invocation.mode == Mode::Record) {
    return recordGif(invocation.recordPath, invocation.recordSeconds, screen, ScreenSaverProc);
  }
  return runHeadless(screen, render.frames, render.tracePath, render.framesFolder, render.every, ScreenSaverProc);
}

// Loads the settings dialog's module from its one place beside this
// program's own file and runs the dialog; 1 after saying why it cannot.
// The module stays loaded until the program ends, as Qt keeps objects of it
// to the last.
int runDialogModule(unsigned long ownerWindowId) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "tazuneko: cannot find the program's own file: %s\n", error.message().c_str());
    return 1;
  }
  const std::string path = dialogModulePath(program.string(), TAZUNEKO_MODULE_FOLDER);
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "tazuneko: cannot load the settings dialog: %s\n", dlerror());
    return 1;
  }
  auto* entry = reinterpret_cast<DialogModuleEntry*>(dlsym(module, kDialogModuleEntry));
  if (entry == nullptr) {
    std::fprintf(stderr, "tazuneko: %s is not the settings dialog of this program\n", path.c_str());
    return 1;
  }
  return entry(ownerWindowId);
}

// The dialog on Qt's Wayland platform: fixed in size, and with no owner, as
// Wayland has no windows of other programs to name.
int runWaylandConfiguration() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "wayland");
  return runDialogModule(0);
}

// The dialog on Qt's X11 platform, which aborts without a display: the
// display is checked here first. It also names the active window when the
// dialog is to be owned by it. The checking connection stays open until the
// dialog ends: were it the server's only client, closing it would let the
// server reset, and Qt's own connection, made a moment later, could be
// refused during the reset.
int runX11Configuration(const Invocation& invocation) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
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
  environment.x11Named = !qEnvironmentVariableIsEmpty("DISPLAY");
  const DisplayChoice choice = chooseDisplay(invocation, environment);
  if (choice == DisplayChoice::None) {
    std::fputs(
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            ? "tazuneko: no display: neither WAYLAND_DISPLAY nor DISPLAY is set\n"
            : "tazuneko: no display: WAYLAND_DISPLAY names no running Wayland compositor and DISPLAY is not set\n",
        stderr);
  }
  return choice;
}

int runLive(int argc, char** argv, const Invocation& invocation) {
  switch (displayFor(invocation)) {
    case DisplayChoice::None:
      return 1;
    case DisplayChoice::Wayland: {
      const WaylandTargetKind kind =
          invocation.mode == Mode::Window ? WaylandTargetKind::OwnWindow : WaylandTargetKind::FullScreen;
      return runWaylandSaver(argc, argv, kind, invocation.scale, ScreenSaverProc);
    }
    case DisplayChoice::X11:
      break;
  }
  return runLiveSaver(argc, argv, liveTarget(invocation), ScreenSaverProc);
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

IdleWatchOptions idleWatchOptions(const Invocation& invocation, const std::vector<std::string>& arguments) {
  IdleWatchOptions options;
  options.seconds = invocation.idleSeconds;
  options.lockCommand = invocation.lockCommand;
  options.lockAfter = !options.lockCommand.empty() ? LockAfterSaver::Command
                      : invocation.lockAfterSaver  ? LockAfterSaver::Logind
                                                   : LockAfterSaver::Never;
  options.saverArguments = saverArguments(arguments);
  return options;
}

bool isLiveMode(Mode mode) {
  return mode == Mode::FullScreen || mode == Mode::Preview || mode == Mode::Root || mode == Mode::WindowId ||
         mode == Mode::Window;
}

// Runs the mode the command line chose; returns the exit code.
int runMode(int argc, char** argv, const Invocation& invocation) {
  // Before anything that can wait on a display server or the system bus: a
  // live saver ends through its event loop, any other mode at once.
  if (!installEndSignals(isLiveMode(invocation.mode) ? SignalEnding::ThroughEventLoop : SignalEnding::AtOnce)) {
    std::fprintf(stderr, "tazuneko: cannot set up signal handling: %s\n", std::strerror(errno));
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
      return runOffscreen(argc, argv, invocation);
    case Mode::Password:
      return 0;
    case Mode::Configure:
      return runConfiguration(invocation);
    case Mode::Idle:
      return runIdleWatch(argc, argv, idleWatchOptions(invocation, {argv + 1, argv + argc}));
    case Mode::FullScreen:
    case Mode::Preview:
    case Mode::Root:
    case Mode::WindowId:
    case Mode::Window:
      return runLive(argc, argv, invocation);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  openClosedStandardStreams();
  qtDefaultHandler = qInstallMessageHandler(dropRuntimeFolderWarning);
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
