// What a run without a display computes: how many frames, the screen's
// size, the clock and where the frames and their trace go.
#pragma once

#include <cstdint>
#include <string>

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
