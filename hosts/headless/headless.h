// The headless host: the saver window procedure run in an off-screen window
// with a simulated clock, writing a trace and PNG frames; and the gallery of
// every picture.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/offscreen/simulated_screen.h"
#include "platform/raster.h"
#include "platform/window.h"

// Runs `procedure` on `screen` through creation, `frames` paints with a
// timer tick before each but the first, and destruction, writing a line of
// `tracePath` for every frame and every `every`-th frame as a PNG file in
// `framesFolder` (none where a path is empty). Returns the exit code; a
// file that cannot be written ends the run with one line on stderr.
int runHeadless(const SimulatedScreen& screen, long frames, const std::string& tracePath,
                const std::string& framesFolder, int every, WindowProc procedure);

// Writes a bitmap as the PNG file `path`, every pixel repeated scale x scale
// times. The file is replaced only once the whole picture is written. False,
// with `error` saying why, when it cannot be written; no partial file is then
// left.
bool writePng(const Bitmap& bitmap, const std::string& path, int scale, std::string& error);

// Makes `folder` and its missing parents. False, with `error` saying why,
// when there is no such folder afterwards.
bool makeFolder(const std::string& folder, std::string& error);

// Writes folder/emoji-NN.png for every picture and folder/gallery.png, each
// enlarged `scale` times.
int writeGallery(const std::string& folder, int scale);
