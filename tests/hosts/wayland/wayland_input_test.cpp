/*
 * Checks how raw Wayland button, key and wheel input becomes the saver's window messages, and how
 * surface positions become screen pixels. The functions under test take plain values, so no
 * Wayland connection is opened.
 */
#include "hosts/wayland/wayland_input.h"

#include <gtest/gtest.h>

#include <wayland-client.h>

namespace {

struct ButtonCase {
  std::uint32_t button;
  std::uint32_t state;
  bool delivers;
  Message message;
};

TEST(WaylandInput, TurnsPressesIntoTheSaversMessages) {
  const ButtonCase buttons[] = {
      {0x110, WL_POINTER_BUTTON_STATE_PRESSED, true, WM_LBUTTONDOWN},
      {0x111, WL_POINTER_BUTTON_STATE_PRESSED, true, WM_RBUTTONDOWN},
      {0x112, WL_POINTER_BUTTON_STATE_PRESSED, true, WM_MBUTTONDOWN},
      {0x113, WL_POINTER_BUTTON_STATE_PRESSED, true, WM_XBUTTONDOWN},
      {0x110, WL_POINTER_BUTTON_STATE_RELEASED, false, 0},
  };
  for (const ButtonCase& c : buttons) {
    const WaylandInput input = translateButton(c.button, c.state);
    EXPECT_EQ(input.delivers, c.delivers) << "button " << c.button << " state " << c.state;
    EXPECT_EQ(input.message, c.message) << "button " << c.button << " state " << c.state;
  }
  const WaylandInput key = translateKey(30, WL_KEYBOARD_KEY_STATE_PRESSED);
  EXPECT_TRUE(key.delivers);
  EXPECT_EQ(key.message, WM_KEYDOWN);
  EXPECT_EQ(key.wParam, 30u);
  EXPECT_FALSE(translateKey(30, WL_KEYBOARD_KEY_STATE_RELEASED).delivers) << "the release of the starting key";
  EXPECT_EQ(translateAxis().message, WM_MOUSEWHEEL);
}

struct PositionCase {
  double surface;
  int deviceScale;
  int screen;
};

TEST(WaylandInput, CountsPositionsInScreenPixels) {
  // The product of position and scale is rounded down, not towards zero: 2.5 at scale 3 is 7.5 and
  // gives 7, while -0.25 at scale 1 must give -1, where a plain cast to int would give 0. The
  // fractions are multiples of 1/256, so wl_fixed_t holds them exactly.
  const PositionCase cases[] = {
      {10.0, 1, 10}, {10.0, 2, 20}, {10.5, 2, 21}, {10.75, 1, 10}, {2.5, 3, 7}, {-0.25, 1, -1}, {-1.0, 2, -2},
  };
  for (const PositionCase& c : cases) {
    EXPECT_EQ(screenPixels(wl_fixed_from_double(c.surface), c.deviceScale), c.screen)
        << c.surface << " at scale " << c.deviceScale;
  }
}

}  // namespace
