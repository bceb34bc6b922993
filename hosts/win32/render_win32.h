// Frames computed without a window, for comparing the Windows build's frames
// with the Linux build's: the saver window procedure with a simulated clock,
// the real bitmap resources and the GDI text, writing BMP frames.
#pragma once

#include <windows.h>

#include "hosts/offscreen/render_options.h"
#include "platform/window.h"

// Runs `procedure` through creation, `options.frames` paints with a timer
// tick before each but the first, and destruction, writing every
// `options.every`-th frame as options.framesFolder/frame-NNNNNN.bmp. The
// clock starts at `options.clock` (else now) and advances one second every
// `options.framesPerSecond` paints. 0 when every frame was written.
int runRender(HINSTANCE instance, const RenderOptions& options, WindowProc procedure);
