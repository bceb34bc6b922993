// The saver window and the preview window: a WindowHost around an HWND of
// the class "WindowsScreenSaverClass", whose messages go to the saver's
// window procedure, with the framework's end rules for the full-screen saver.
#pragma once

#include <windows.h>

#include "platform/window.h"

// Runs the full-screen saver until it ends; the exit code of the run.
int runFullScreen(HINSTANCE instance, WindowProc procedure);
// Runs the preview inside `parent` until the parent destroys it; -1 when
// `parent` is no window or the preview cannot be made there.
int runPreview(HINSTANCE instance, HWND parent, WindowProc procedure);
