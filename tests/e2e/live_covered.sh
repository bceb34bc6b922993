#!/bin/bash
# A full-screen saver (/s) under Xvfb whose window another window covers
# whole: it keeps running without drawing, and once uncovered it shows its
# current frame whole, with nothing of the cover left behind.
set -u
. "$(dirname "$0")/lib/live_common.sh"

width=1920
height=1080
start_xvfb "${width}x${height}"
start_saver /s
saver_window=$(wait_for_named_window "Screen Saver")
[ -n "$saver_window" ] || fail "no window titled \"Screen Saver\""
expect_scene_soon "$scratch/start.png" "the saver before it is covered" -window root

# A window mapped after the saver's lies above it; with no window manager it
# stays there.
open_test_window "${width}x${height}+0+0"
covered() {
  import -window root "$scratch/covered.png" 2>/dev/null &&
    [ "$(pixel_count "$scratch/covered.png" 000000)" -eq $((width * height)) ]
}
wait_until 20 covered || fail "the test window does not cover the saver"
expect_saver_running "while covered"

# The cover goes: its black pixels stay on the screen until the saver sends
# its whole frame again.
kill "$window_pid"
wait "$window_pid" 2>/dev/null
uncovered() {
  import -window root "$scratch/uncovered.png" 2>/dev/null && shows_scene "$scratch/uncovered.png" &&
    [ "$(pixel_count "$scratch/uncovered.png" 000000)" -eq 0 ]
}
wait_until 20 uncovered || fail "uncovered, the screen still shows the cover's black or no scene"
expect_scene "$scratch/uncovered.png" "uncovered"
kill "$saver_pid"
saver_ends 3 || fail "the saver did not end on SIGTERM"
finish
