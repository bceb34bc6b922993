// The command line of the saver the idle watcher starts: /s and every
// word of the watcher's own command line that is not the watcher's
// (--idle SECONDS, --lock, --lock-command COMMAND), so that the saver gets
// the run's overrides, its scale and its window system.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> saverArguments(const std::vector<std::string>& watcherArguments);
