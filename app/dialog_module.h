// The settings dialog as a module of its own, loaded only when the dialog
// runs: a saver never maps Qt's widget library or anything else only the
// dialog needs. Both the program and the module are built from app/, so this
// header is the whole of what they agree on.
#pragma once

#include <string>
#include <string_view>

// The module's one entry: shows the configuration dialog owned by the X11
// window `ownerWindowId` (0: no owner) and returns the dialog's result.
extern "C" {
using DialogModuleEntry = int(unsigned long ownerWindowId);
}
inline constexpr const char* kDialogModuleEntry = "tazunekoRunConfigurationDialog";

// Where the module of the program at `programPath` (its real path, links
// resolved) lies: one place, fixed by where the program itself is. An
// installed hack in PREFIX/libexec/xscreensaver finds it in
// PREFIX/`installedFolder` (lib/tazuneko, or lib/TRIPLET/tazuneko where
// libraries go by architecture); any other program, as in a build folder,
// beside itself. Nothing of the environment or the working folder takes
// part.
std::string dialogModulePath(std::string_view programPath, std::string_view installedFolder);
