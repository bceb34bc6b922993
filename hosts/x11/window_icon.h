// The icon a window of its own shows in the task bar and the window
// switcher: the program's installed icon, read from the icon theme's
// folders and set as the window's _NET_WM_ICON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "hosts/x11/x11_display.h"

// The folders searched for icons/hicolor/SIZExSIZE/apps/tazuneko.png, most
// personal first: the user's data folder, the system's data folders, then
// the share folder beside the program's own bin folder, so that a program
// installed under any prefix finds the icons it was installed with.
std::vector<std::string> iconDataFolders();

// The icon's sizes found in `folders`, packed as _NET_WM_ICON wants them:
// for each size its width, its height, then its pixels row by row as
// non-premultiplied ARGB. Empty when no icon is installed.
std::vector<std::uint32_t> packedWindowIcon(const std::vector<std::string>& folders);

// Sets the window's _NET_WM_ICON from the installed icon; a window without
// an installed icon keeps the window manager's default.
void setWindowIcon(const XDisplay& display, xcb_window_t window);
