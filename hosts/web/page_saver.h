// The page's screen saver mode: full screen until a key, a button or a
// pointer move past the slack, by the same rules as the native saver.
#pragma once

extern "C" {
// The page went full screen as a saver: the next pointer position seen is
// the one moves are measured from.
void pageSaverBegin();
// Whether a key (kind 0), a button press (kind 1), a pointer move to (x, y)
// in device pixels (kind 2) or a turn of the wheel (kind 3) ends the saver
// mode.
bool pageSaverInputEnds(int kind, int x, int y);
}
