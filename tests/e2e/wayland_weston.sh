#!/bin/bash
# The full-screen saver where the compositor offers no layer shell: a weston
# without a display of its own (its X11 back end inside an Xvfb, whose input
# xdotool gives it). /s falls back to a fullscreen xdg-shell toplevel: it
# covers the output with the scene and no cursor, a 4-pixel move leaves it
# running, a 5-pixel move, a key and a new window taking the focus end it,
# each with exit 0. After its first frame the saver damages only what
# changed, not the whole surface.
set -u
. "$(dirname "$0")/lib/live_common.sh"
. "$(dirname "$0")/lib/weston_common.sh"
new_window=$(command -v weston-flower) || skip "weston-flower is not installed"
start_xvfb 640x480

start_weston 640 480

start_weston_saver() {
  xdotool mousemove 300 200
  WAYLAND_DISPLAY=$display_name WAYLAND_DEBUG=${1:-0} start_saver /s
  expect_scene_soon "$scratch/weston.png" "/s under weston" -window root
}

# The scene over the whole output, and no cursor over it (the cursor's image
# has black in it, which the scene never draws). The first frame can show
# before the saver has handled the pointer's arrival and hidden the cursor,
# so the check waits for the cursor to go.
start_weston_saver 1
scene_without_cursor() {
  import -window root "$scratch/weston.png" 2>/dev/null && shows_scene "$scratch/weston.png" &&
    [ "$(pixel_count "$scratch/weston.png" 000000)" -eq 0 ]
}
wait_until 20 scene_without_cursor || fail "the screen shows black: the cursor shows over the saver"
# The protocol trace: damage of less than the whole surface, once the scene
# runs.
partial_damage() {
  grep -E -- '-> wl_surface@[0-9]+\.damage_buffer\(' "$scratch/saver.err" | grep -v -c '(0, 0, 640, 480)' |
    awk '{ exit !($1 > 0) }'
}
wait_until 20 partial_damage || fail "the saver damages the whole surface with every frame"
# Moves: 4 pixels leave it running, one more ends it.
xdotool mousemove 304 200
sleep 1
expect_saver_running "a pointer move of 4 pixels under weston"
xdotool mousemove 305 200
expect_saver_exit_zero "a pointer move of 5 pixels under weston"

start_weston_saver
xdotool key a
expect_saver_exit_zero "a key under weston"

start_weston_saver
WAYLAND_DISPLAY=$display_name "$new_window" >/dev/null 2>&1 &
stop_at_exit $!
expect_saver_exit_zero "a new window taking the focus under weston"

finish "wayland under weston: all checks passed"
