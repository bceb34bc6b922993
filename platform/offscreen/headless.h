// The headless host: the saver window procedure run in an off-screen window
// with a simulated clock, writing a trace and PNG frames; and the gallery of
// every picture.
#pragma once

#include <cstdint>
#include <string>

#include "platform/raster.h"
#include "platform/window.h"

struct RenderOptions {
  long frames = 0;
  int width = 1024;
  int height = 768;
  bool clockGiven = false;
  std::int64_t clock = 0;
  int framesPerSecond = 11;
  std::string tracePath;
  std::string framesFolder;
  int every = 1;
};

// Runs `procedure` through creation, `frames` paints with a timer tick
// before each but the first, and destruction. Returns the exit code; a file
// that cannot be written ends the run with one line on stderr.
int runHeadless(const RenderOptions& options, WindowProc procedure);

// Writes a bitmap as a PNG file; false when it cannot be written.
bool writePng(const Bitmap& bitmap, const std::string& path);

// Writes folder/emoji-NN.png for every picture and folder/gallery.png.
int writeGallery(const std::string& folder);
