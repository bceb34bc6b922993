// The live saver in the page: the page's canvas as one window of the live
// saver, windowed while the page is read and full screen as a screen saver.
// Every operation below is exported to the page's script under its own
// name; the script is the only caller, and it only passes the browser's
// events on.
#pragma once

extern "C" {

// Starts a windowed saver on a canvas of cssWidth x cssHeight page pixels
// at the page's device pixel ratio, replacing any saver that runs; the
// settings are read from the page's storage and this visit's overrides.
// Returns false when no scene could be made.
bool pageStartScene(int cssWidth, int cssHeight, double devicePixelRatio);
// The canvas has a new size: the scene is kept or started anew at it.
void pageResize(int cssWidth, int cssHeight, double devicePixelRatio);
// Ends the saver, if one runs.
void pageStopScene();
// Timer `id` of the scene has fired.
void pageTimerFired(unsigned id);
// The repaint the scene asked for is due.
void pagePaint();

// The page has gone full screen as a screen saver at cssWidth x cssHeight:
// a full-screen saver starts, with the pointer's slack measured from the
// first position the browser reports from now on.
bool pageSaverBegin(int cssWidth, int cssHeight, double devicePixelRatio);
// Input while full screen: a key (kind 0), a button press (kind 1), the
// pointer at (x, y) device pixels of the canvas (kind 2) or a turn of the
// wheel (kind 3). True when it ended the saver; a windowed saver then runs
// in its place and the script leaves full screen.
bool pageSaverInput(int kind, int x, int y);
// The browser left full screen by itself: the saver ends as though by input.
void pageSaverLeave();
}
