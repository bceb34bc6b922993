// The web page's host: the saver window procedure run in a canvas of the
// page, and the operations the page's script calls to drive it. Every
// operation below is exported to the script under its own name; the script
// is the only caller.
#pragma once

#include <cstdint>

extern "C" {

// Starts a live scene on a canvas of cssWidth x cssHeight page pixels at the
// page's device pixel ratio, replacing any scene that runs; the settings are
// read from the page's storage and this visit's overrides. Returns false when
// the scene could not be made at that size.
bool pageStartScene(int cssWidth, int cssHeight, double devicePixelRatio);
// Ends the live scene, if one runs.
void pageStopScene();
// Timer `id` of the live scene has fired.
void pageTimerFired(unsigned id);
// The repaint the live scene asked for is due.
void pagePaint();

// Draws frame `frame` (from 0) of a run of `width` x `height` pixels whose
// simulated clock starts at `clock`, as the program's --render draws it, and
// shows it. Returns an empty text, or what is wrong with the request
// (UTF-8, valid until the next call).
const char* pageRenderFrame(const char* frame, const char* clock, const char* size);

}
