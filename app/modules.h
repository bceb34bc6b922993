// The program's modules, each loaded only when its mode runs, so that a
// running saver maps no Qt library at all: the settings dialog, the
// off-screen modes (frames, recordings, the gallery, and the ink of the
// captions, which a live saver has a child process measure), and the idle
// watcher. The program and the modules are built from app/, so this header
// is the whole of what they agree on.
#pragma once

#include <string>
#include <string_view>

extern "C" {
// Shows the configuration dialog owned by the X11 window `ownerWindowId`
// (0: no owner) and returns the dialog's result.
using DialogModuleEntry = int(unsigned long ownerWindowId);
// Runs the mode of the command line `argc`/`argv` (the program's own):
// --render, --record or --gallery for the off-screen module, --idle for the
// idle watcher. Returns the exit code.
using ModeModuleEntry = int(int argc, char** argv);
// Writes the ink of every caption text to `fd` (hosts/caption_ink) and
// returns the exit code of the process that called it.
using CaptionInkModuleEntry = int(int fd);
}

inline constexpr std::string_view kDialogModule = "tazuneko-dialog.so";
inline constexpr const char* kDialogModuleEntry = "tazunekoRunConfigurationDialog";
inline constexpr std::string_view kOffscreenModule = "tazuneko-offscreen.so";
inline constexpr const char* kOffscreenModuleEntry = "tazunekoRunOffscreen";
inline constexpr const char* kCaptionInkModuleEntry = "tazunekoWriteCaptionInk";
inline constexpr std::string_view kIdleModule = "tazuneko-idle.so";
inline constexpr const char* kIdleModuleEntry = "tazunekoRunIdleWatch";

// Where the module `moduleName` of the program at `programPath` (its real
// path, links resolved) lies: one place, fixed by where the program itself
// is. An installed hack in PREFIX/libexec/xscreensaver finds it in
// PREFIX/`installedFolder` (lib/tazuneko, or lib/TRIPLET/tazuneko where
// libraries go by architecture); any other program, as in a build folder,
// beside itself. Nothing of the environment or the working folder takes
// part.
std::string modulePath(std::string_view programPath, std::string_view installedFolder, std::string_view moduleName);
