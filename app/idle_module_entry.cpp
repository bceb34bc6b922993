// The entry of the idle watcher's module (app/modules.h), which carries its
// own copy of the layers the watcher uses and exports this function alone.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/modules.h"
#include "app/qt_messages.h"
#include "hosts/end_signals/end_signals.h"
#include "hosts/idle_watch/idle_watch.h"
#include "hosts/idle_watch/saver_arguments.h"

namespace {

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

}  // namespace

extern "C" __attribute__((visibility("default"))) int tazunekoRunIdleWatch(int argc, char** argv) {
  // The watcher ends through the module's own copy of the signal handlers,
  // installed before it can wait on any bus or display.
  if (!installEndSignalsOrSayWhy(SignalEnding::AtOnce)) return 1;
  dropQtRuntimeFolderWarning();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const Invocation invocation = parseCommandLine(arguments, std::getenv("XSCREENSAVER_WINDOW"));
  return runIdleWatch(argc, argv, idleWatchOptions(invocation, arguments));
}

// The program calls the entry through this type; a change on either side
// stops the build here.
[[maybe_unused]] constexpr ModeModuleEntry* kIdleEntryAsCalled = &tazunekoRunIdleWatch;
