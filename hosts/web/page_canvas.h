// The page's canvas: what the module shows goes to it through the script.
#pragma once

#include <vector>

#include "platform/frame_scale.h"
#include "platform/raster.h"

// Shows the rectangles `changed` of `frame` on the canvas, which takes the
// frame's size; the rest of the canvas keeps what it shows.
void showOnCanvas(const Bitmap& frame, const std::vector<PixelRect>& changed);
