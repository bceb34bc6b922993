#!/bin/bash
# The X11 saver under XWayland, inside a headless sway: /s --x11 covers the
# output and runs on, although the server moves the focus away from it while
# it holds its grabs (no client took it), until a real pointer move ends it.
set -u
. "$(dirname "$0")/lib/live_common.sh"
command -v Xwayland >/dev/null || skip "Xwayland is not installed"
pointer_helper="$TAZUNEKO_BUILD_DIR/tests/tazuneko_wayland_pointer"
[ -x "$pointer_helper" ] || skip "$pointer_helper is not built"
. "$(dirname "$0")/lib/wayland_common.sh"
cp "$pointer_helper" "$scratch/pointer"
start_sway 640x480 "xwayland force"

user_command
"${user_command[@]}" "$scratch/pointer" >"$scratch/pointer.out" 2>&1 &
stop_at_exit $!
wait_until 10 grep -q ready "$scratch/pointer.out" || { fail "the virtual pointer did not start"; finish; }

# The X display sway started, as sway's own clients see it.
sway_command exec "echo \$DISPLAY >$scratch/display"
wait_until 20 test -s "$scratch/display" || skip "sway started no Xwayland"
x_display=$(cat "$scratch/display")
wait_until 20 test -S "/tmp/.X11-unix/X${x_display#:}" || skip "Xwayland did not start"

shows_scene_now() { screenshot "$1" && shows_scene "$scratch/$1"; }

sway_command seat seat0 cursor set 320 240
user_command
"${user_command[@]}" DISPLAY="$x_display" "$scratch/tazuneko" /s --x11 2>"$scratch/saver.err" &
saver_pid=$!
stop_at_exit "$saver_pid"
wait_until 20 shows_scene_now xwayland.png || fail "/s --x11 under Xwayland shows no scene"
expect_scene "$scratch/xwayland.png" "/s --x11 under Xwayland"
# Xwayland parks the focus within a tenth of a second of the grabs.
sleep 2
expect_saver_running "/s --x11 under Xwayland two seconds after it showed"
sway_command seat seat0 cursor move 10 0
expect_saver_exit_zero "a 10-pixel move under Xwayland"

finish "xwayland: all checks passed"
