// Dialog 2003 from the program's resources, run modally with the
// configuration dialog procedure.
#pragma once

#include <windows.h>

// Runs the configuration dialog owned by `owner` (none when null); the
// dialog's result.
int runConfigurationDialog(HINSTANCE instance, HWND owner);
