// What the compositor's input events mean to the saver: a pure translation,
// so that each rule of it is checked without a compositor.
#pragma once

#include <cstdint>

#include "platform/messages.h"

// A message for the saver's window procedure, or none.
struct WaylandInput {
  bool delivers = false;
  Message message = 0;
  WParam wParam = 0;
};

// A pointer button (numbered as the kernel's input events number them)
// pressed or released.
WaylandInput translateButton(std::uint32_t button, std::uint32_t state);
// A key pressed, repeated or released.
WaylandInput translateKey(std::uint32_t key, std::uint32_t state);
// A turn of the wheel, on any axis.
WaylandInput translateAxis();

// A position in surface coordinates (24.8 fixed point) in screen pixels,
// at `deviceScale` buffer pixels to a surface pixel.
int screenPixels(std::int32_t fixedPosition, int deviceScale);
