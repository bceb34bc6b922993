// The background colours the settings dialog offers, with the names the
// command line knows them by, and the colour that stands for a new colour
// for every picture.
#pragma once

#include <cstdint>

#include "config/settings.h"

// A stored background whose red is this value is the random background,
// whatever its green and blue.
inline constexpr std::int32_t kRandomBackgroundRed = 128;
// What the dialog stores for the random background.
inline constexpr Colour kRandomBackground{kRandomBackgroundRed, 128, 128};

inline constexpr bool isRandomBackground(const Colour& colour) { return colour.red == kRandomBackgroundRed; }

struct NamedColour {
  const char* name;
  Colour colour;
};

// In the order of the dialog's colour buttons.
inline constexpr NamedColour kNamedBackgrounds[] = {
    {"black", {0, 0, 0}},      {"red", {255, 0, 0}},  {"green", {0, 128, 0}},
    {"purple", {255, 0, 255}}, {"blue", {0, 0, 255}}, {"random", kRandomBackground},
};
