// Recordings: the saver run headless into an animated GIF.
#pragma once

#include <string>
#include <vector>

#include <gif_lib.h>

#include "hosts/headless/headless.h"
#include "platform/raster.h"

// One frame in palette form: `colours` holds at most 256 entries and every
// index points into it.
struct IndexedImage {
  std::vector<GifColorType> colours;
  std::vector<GifByteType> indices;
};

// The frame's exact palette when it has 256 colours or fewer; otherwise its
// 256 most frequent colours, every other colour taking the nearest of them.
IndexedImage indexColours(const Bitmap& frame);

// Records `seconds` seconds of `procedure` at screen.framesPerSecond frames
// a second on the simulated clock, each frame shown for 90 ms, into the GIF
// file `path`, which is replaced only when the whole recording is written.
// Reports progress on stderr; returns the exit code.
int recordGif(const std::string& path, int seconds, const SimulatedScreen& screen, WindowProc procedure);
