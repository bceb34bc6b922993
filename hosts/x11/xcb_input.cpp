#include "hosts/x11/xcb_input.h"

#include "platform/saver_end_rules.h"

namespace {

XcbInput message(Message message, WParam wParam, LParam lParam) {
  return {XcbInput::Kind::Message, message, wParam, lParam};
}

Message buttonMessage(xcb_button_t button) {
  switch (button) {
    case 1:
      return WM_LBUTTONDOWN;
    case 2:
      return WM_MBUTTONDOWN;
    case 3:
      return WM_RBUTTONDOWN;
    // Buttons 4 to 7 are the wheel's four directions.
    case 4:
    case 5:
    case 6:
    case 7:
      return WM_MOUSEWHEEL;
    default:
      return WM_XBUTTONDOWN;
  }
}

}  // namespace

XcbInput translateXcbInput(const xcb_generic_event_t& event, xcb_window_t window) {
  switch (event.response_type & 0x7F) {
    case XCB_KEY_PRESS: {
      const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
      return message(WM_KEYDOWN, press.detail, 0);
    }
    case XCB_BUTTON_PRESS: {
      const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
      return message(buttonMessage(press.detail), 0, pointerLParam(press.event_x, press.event_y));
    }
    case XCB_MOTION_NOTIFY: {
      // The full-screen window lies at (0, 0), so screen and window
      // positions are the same.
      const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
      return {XcbInput::Kind::Pointer, 0, 0, 0, motion.root_x, motion.root_y};
    }
    case XCB_FOCUS_OUT: {
      // Taking or releasing a grab moves no focus; neither does the focus
      // moving within the window. The focus moving while the keyboard is
      // grabbed (the saver's own grab) may be another client taking it, or
      // the server parking it.
      const auto& focus = reinterpret_cast<const xcb_focus_out_event_t&>(event);
      const bool moved = focus.mode == XCB_NOTIFY_MODE_NORMAL || focus.mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
      const bool leavesWindow = focus.detail != XCB_NOTIFY_DETAIL_INFERIOR && focus.detail != XCB_NOTIFY_DETAIL_POINTER;
      if (focus.event == window && moved && leavesWindow) return {XcbInput::Kind::FocusLeft};
      return {};
    }
    default:
      return {};
  }
}

bool focusLost(xcb_window_t focusNow, xcb_window_t window) {
  return focusNow != XCB_NONE && focusNow != XCB_INPUT_FOCUS_POINTER_ROOT && focusNow != window;
}
