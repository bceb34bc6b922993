/*
 * Checks which window system a run uses, given its command line and what the session offers. Each
 * row's arguments go through parseCommandLine, and the Invocation goes on to chooseDisplay with
 * two flags: whether a Wayland compositor runs and whether an X11 display is named.
 */
#include "app/display_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ChoiceCase {
  const char* what;
  std::vector<std::string> arguments;
  bool waylandRunning;
  bool x11Named;
  DisplayChoice expected;
};

// An explicit --x11 or --wayland wins even when its flag is false, and modes tied to an X11 window
// ignore the flags: /p 1234 gives X11 with only Wayland present. None is left for modes free to
// choose that find neither.
const ChoiceCase kCases[] = {
    {"full screen prefers a running compositor", {"/s"}, true, true, DisplayChoice::Wayland},
    {"full screen falls back to X11", {"/s"}, false, true, DisplayChoice::X11},
    {"full screen with neither", {"/s"}, false, false, DisplayChoice::None},
    {"--x11 over a running compositor", {"/s", "--x11"}, true, true, DisplayChoice::X11},
    {"--x11 without DISPLAY is still X11", {"/s", "--x11"}, true, false, DisplayChoice::X11},
    {"--wayland without a compositor is still Wayland", {"/s", "--wayland"}, false, true, DisplayChoice::Wayland},
    {"the window on Wayland", {"--window"}, true, false, DisplayChoice::Wayland},
    {"the window with neither", {"--window"}, false, false, DisplayChoice::None},
    {"the dialog with no owner on Wayland", {}, true, true, DisplayChoice::Wayland},
    {"the dialog of /c on Wayland has no owner", {"/c"}, true, false, DisplayChoice::Wayland},
    {"the dialog with neither", {"/c"}, false, false, DisplayChoice::None},
    {"the dialog owned by an X11 window", {"/c:1234"}, true, true, DisplayChoice::X11},
    {"the preview is X11's", {"/p", "1234"}, true, false, DisplayChoice::X11},
    {"--root is X11's", {"--root"}, true, false, DisplayChoice::X11},
    {"--window-id is X11's", {"--window-id", "1234"}, true, true, DisplayChoice::X11},
};

TEST(DisplayChoiceTest, PicksTheWindowSystemForEachMode) {
  for (const ChoiceCase& entry : kCases) {
    const Invocation invocation = parseCommandLine(entry.arguments, nullptr);
    ASSERT_NE(invocation.mode, Mode::Error) << entry.what << ": " << invocation.error;
    EXPECT_EQ(chooseDisplay(invocation, {entry.waylandRunning, entry.x11Named}), entry.expected) << entry.what;
  }
}

}  // namespace
