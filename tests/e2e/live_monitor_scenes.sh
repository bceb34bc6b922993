#!/bin/bash
# Two monitors of the same size each show a scene of their own, not one
# scene mirrored: on X11 (two RandR monitors of one Xvfb screen), where both
# scenes paint in step on one window, the two halves of the full-screen
# saver come to differ; and on Wayland (two outputs of a headless sway) the
# outputs do.
set -u
. "$(dirname "$0")/lib/live_common.sh"

# halves_differ LEFT RIGHT: the two pictures differ in some pixel.
halves_differ() {
  [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ]
}

start_xvfb 640x240
xrandr --setmonitor L 320/85x240/64+0+0 screen >/dev/null
xrandr --setmonitor R 320/85x240/64+320+0 none >/dev/null
start_saver /s --scale 1
wait_for_named_window "Screen Saver" >/dev/null || fail "no saver window on X11"
x11_halves_differ() {
  import -window root "$scratch/x11.png" 2>/dev/null &&
    convert "$scratch/x11.png" -crop 320x240+0+0 +repage "$scratch/x11-left.png" &&
    convert "$scratch/x11.png" -crop 320x240+320+0 +repage "$scratch/x11-right.png" &&
    shows_scene "$scratch/x11-left.png" && shows_scene "$scratch/x11-right.png" &&
    halves_differ "$scratch/x11-left.png" "$scratch/x11-right.png"
}
wait_until 20 x11_halves_differ || fail "the two X11 monitors show the same frames"
kill "$saver_pid"
expect_saver_exit_zero "/s on two X11 monitors"

for tool in sway swaymsg grim wtype swayidle swaylock; do
  command -v "$tool" >/dev/null || { finish "sway is not installed: only X11 was tried"; exit 0; }
done
. "$(dirname "$0")/lib/wayland_common.sh"
start_sway 320x240
as_user swaymsg create_output >/dev/null
as_user swaymsg output HEADLESS-2 resolution 320x240 position 320 0 >/dev/null
user_command
"${user_command[@]}" "$scratch/tazuneko" /s --scale 1 2>"$scratch/saver.err" &
saver_pid=$!
stop_at_exit "$saver_pid"
outputs_differ() {
  screenshot one.png HEADLESS-1 && screenshot two.png HEADLESS-2 && shows_scene "$scratch/one.png" &&
    shows_scene "$scratch/two.png" && halves_differ "$scratch/one.png" "$scratch/two.png"
}
wait_until 20 outputs_differ || fail "the two Wayland outputs show the same frames"
kill "$saver_pid"
expect_saver_exit_zero "/s on two Wayland outputs"
finish
