// Drawing a picture's caption: its name coming down from the top of the
// screen and, when comments are on, its comment below the picture.
#pragma once

#include <string_view>
#include <vector>

#include "saver/scene.h"

// How far the name moves down in every frame it is drawn.
constexpr int kCaptionStep = 10;

// The lowest captionY at which the name still comes down: five tiles above
// the middle of the screen. Once the name is below it the picture rests; the
// comment is drawn from 11 pixels above it on.
int captionRestHeight(const SaverScene& scene);

// Draws the name of `emoji` at (captionX, captionY) and, when comments are on
// and the name is low enough, the comment at its fixed place; then moves
// captionY kCaptionStep pixels down, on every call.
void drawCaption(SaverScene& scene, Frame& frame, int emoji);

// Every text drawCaption can draw: the name and the comment of each picture,
// as it draws them (code-page-932 bytes).
std::vector<std::string_view> captionTexts();
