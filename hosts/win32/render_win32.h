// Frames computed without a window, for comparing the Windows build's frames
// with the Linux build's: the saver window procedure with a simulated clock,
// the real bitmap resources and the GDI text, writing BMP frames.
#pragma once

#include <windows.h>

#include <string>

#include "hosts/offscreen/simulated_screen.h"
#include "platform/window.h"

// Runs `procedure` on `screen` through creation, `frames` paints with a
// timer tick before each but the first, and destruction, writing every
// `every`-th frame as framesFolder/frame-NNNNNN.bmp. The clock starts at
// `screen.clock` (else now) and advances one second every
// `screen.framesPerSecond` paints. 0 when every frame was written.
int runRender(HINSTANCE instance, const SimulatedScreen& screen, long frames, const std::string& framesFolder,
              int every, WindowProc procedure);
