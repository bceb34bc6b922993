/*
 * Builds X11 events by hand and checks what they become for the saver: a message, a pointer
 * position, a loss of focus or nothing. Small builders fill one event each and pass it through
 * asGeneric, since translateXcbInput is given the generic form. The table test feeds those events
 * in with kSaver as the saver's window, while focusLost is checked apart on window ids alone. No X
 * server is needed.
 */
#include "hosts/x11/xcb_input.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/saver_end_rules.h"

namespace {

constexpr xcb_window_t kSaver = 0x400001;
constexpr xcb_window_t kOther = 0x600002;

// An event as the connection hands it over: in a generic event's memory.
template <typename Event>
xcb_generic_event_t asGeneric(const Event& specific) {
  static_assert(sizeof(Event) <= sizeof(xcb_generic_event_t));
  // Zeroed first because a focus event is shorter than the generic one, and the copy leaves the
  // bytes behind it as they were. The assertion above stops a larger event type from being copied
  // past the end.
  xcb_generic_event_t event{};
  std::memcpy(&event, &specific, sizeof specific);
  return event;
}

xcb_generic_event_t keyPress() {
  xcb_key_press_event_t press{};
  press.response_type = XCB_KEY_PRESS;
  press.detail = 38;
  press.event = kSaver;
  return asGeneric(press);
}

xcb_generic_event_t buttonPress(xcb_button_t button) {
  xcb_button_press_event_t press{};
  press.response_type = XCB_BUTTON_PRESS;
  press.detail = button;
  // Only the position within the window is set. The root position stays zero, so the lParam check
  // against (12, 34) fails if the translation reads the wrong pair.
  press.event_x = 12;
  press.event_y = 34;
  return asGeneric(press);
}

xcb_generic_event_t motion(int x, int y) {
  xcb_motion_notify_event_t moved{};
  // Events sent by another client carry the top bit; they mean the same.
  moved.response_type = XCB_MOTION_NOTIFY | 0x80;
  // A move is expected back in root coordinates, unlike a press: event_x and event_y stay zero
  // here, and the test wants 300 and 200.
  moved.root_x = static_cast<std::int16_t>(x);
  moved.root_y = static_cast<std::int16_t>(y);
  return asGeneric(moved);
}

// The mode tells an ordinary focus change from one made by a grab starting or ending, and the
// detail tells how the window the focus went to relates to this one. The table varies mode, detail
// or window around the normal, nonlinear case.
xcb_generic_event_t focusOut(std::uint8_t mode, std::uint8_t detail, xcb_window_t window = kSaver) {
  xcb_focus_out_event_t focus{};
  focus.response_type = XCB_FOCUS_OUT;
  focus.mode = mode;
  focus.detail = detail;
  focus.event = window;
  return asGeneric(focus);
}

struct TranslationCase {
  const char* what;
  xcb_generic_event_t event;
  XcbInput::Kind kind;
  Message message;
};

TEST(XcbInput, TranslatesInputIntoTheSaversMessages) {
  const TranslationCase cases[] = {
      {"a key", keyPress(), XcbInput::Kind::Message, WM_KEYDOWN},
      {"the left button", buttonPress(1), XcbInput::Kind::Message, WM_LBUTTONDOWN},
      {"the middle button", buttonPress(2), XcbInput::Kind::Message, WM_MBUTTONDOWN},
      {"the right button", buttonPress(3), XcbInput::Kind::Message, WM_RBUTTONDOWN},
      {"the wheel", buttonPress(5), XcbInput::Kind::Message, WM_MOUSEWHEEL},
      {"a sideways wheel", buttonPress(7), XcbInput::Kind::Message, WM_MOUSEWHEEL},
      {"a side button", buttonPress(8), XcbInput::Kind::Message, WM_XBUTTONDOWN},
      {"a move", motion(300, 200), XcbInput::Kind::Pointer, 0},
      {"the focus going elsewhere", focusOut(XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_NONLINEAR),
       XcbInput::Kind::FocusLeft, 0},
      {"the focus moving during the saver's grab", focusOut(XCB_NOTIFY_MODE_WHILE_GRABBED, XCB_NOTIFY_DETAIL_NONLINEAR),
       XcbInput::Kind::FocusLeft, 0},
      {"taking the grab", focusOut(XCB_NOTIFY_MODE_GRAB, XCB_NOTIFY_DETAIL_NONLINEAR), XcbInput::Kind::None, 0},
      {"releasing the grab", focusOut(XCB_NOTIFY_MODE_UNGRAB, XCB_NOTIFY_DETAIL_NONLINEAR), XcbInput::Kind::None, 0},
      {"the focus moving within the window", focusOut(XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_INFERIOR),
       XcbInput::Kind::None, 0},
      {"the focus under the pointer", focusOut(XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_POINTER), XcbInput::Kind::None,
       0},
      {"another window's focus", focusOut(XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_NONLINEAR, kOther),
       XcbInput::Kind::None, 0},
  };
  for (const TranslationCase& c : cases) {
    const XcbInput input = translateXcbInput(c.event, kSaver);
    EXPECT_EQ(input.kind, c.kind) << c.what;
    EXPECT_EQ(input.message, c.message) << c.what;
  }
  EXPECT_EQ(translateXcbInput(keyPress(), kSaver).wParam, 38u);
  EXPECT_EQ(translateXcbInput(buttonPress(1), kSaver).lParam, pointerLParam(12, 34));
  const XcbInput moved = translateXcbInput(motion(300, 200), kSaver);
  EXPECT_EQ(moved.x, 300);
  EXPECT_EQ(moved.y, 200);
}

TEST(XcbInput, OnlyFocusOnAnotherWindowIsALossOfActivation) {
  // An X server inside another window system (XWayland) parks the focus on
  // no window while the saver holds its grab; that is no other client.
  EXPECT_TRUE(focusLost(kOther, kSaver));
  // XCB_NONE and XCB_INPUT_FOCUS_POINTER_ROOT are reserved values, not windows, so a bare "differs
  // from kSaver" test would report a loss for both.
  EXPECT_FALSE(focusLost(XCB_NONE, kSaver));
  EXPECT_FALSE(focusLost(XCB_INPUT_FOCUS_POINTER_ROOT, kSaver));
  EXPECT_FALSE(focusLost(kSaver, kSaver));
}

}  // namespace
