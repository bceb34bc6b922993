// What a run without a display computes: how many frames, the screen's
// size and scale, the clock and where the frames and their trace go.
#pragma once

#include <cstdint>
#include <string>

struct RenderOptions {
  long frames = 0;
  int width = 1024;
  int height = 768;
  // The scene runs at width / scale x height / scale and each frame is shown
  // enlarged scale times.
  int scale = 1;
  bool clockGiven = false;
  std::int64_t clock = 0;
  int framesPerSecond = 11;
  std::string tracePath;
  std::string framesFolder;
  int every = 1;
};
