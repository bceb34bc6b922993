// Drawing a picture's caption: its name coming down from the top of the
// screen and, when comments are on, its comment below the picture.
#pragma once

#include "saver/scene.h"

// Draws the name of `emoji` at (captionX, captionY) and, when comments are on
// and the name is low enough, the comment at its fixed place; then moves
// captionY 10 pixels down, on every call.
void drawCaption(SaverScene& scene, Frame& frame, int emoji);
