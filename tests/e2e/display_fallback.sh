#!/bin/bash
# WAYLAND_DISPLAY naming a socket of another protocol (an X server's, the
# sway IPC socket): the full-screen saver takes it for no compositor and
# runs on DISPLAY instead, shows its scene there and ends on SIGTERM with
# exit 0.
set -u
. "$(dirname "$0")/lib/live_common.sh"

start_xvfb 640x480
x_display=$DISPLAY

# saver_falls_back_to_x11 WHAT SOCKET: /s with WAYLAND_DISPLAY=SOCKET.
saver_falls_back_to_x11() {
  WAYLAND_DISPLAY=$2 DISPLAY=$x_display start_saver /s
  if [ -n "$(DISPLAY=$x_display wait_for_named_window "Screen Saver")" ]; then
    DISPLAY=$x_display expect_scene_soon "$scratch/fallback.png" "$1" -window root
  else
    fail "$1: no saver window on $x_display: $(cat "$scratch/saver.err")"
  fi
  kill -TERM "$saver_pid" 2>/dev/null
  expect_saver_exit_zero "$1"
}

saver_falls_back_to_x11 "WAYLAND_DISPLAY naming an X server's socket" "/tmp/.X11-unix/X${x_display#:}"

# With no display at all, the message names what is missing and the exit
# code is 1. The runtime folder is empty, so no compositor's default socket
# answers either.
mkdir -m 700 "$scratch/empty-runtime"
while IFS='|' read -r wayland message; do
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$scratch/empty-runtime" ${wayland:+WAYLAND_DISPLAY=$wayland} \
    "$TAZUNEKO" /s 2>"$scratch/none.err"
  expect_equal "the exit code with WAYLAND_DISPLAY='$wayland' and no DISPLAY" 1 "$?"
  expect_equal "the message with WAYLAND_DISPLAY='$wayland' and no DISPLAY" "$message" "$(cat "$scratch/none.err")"
done <<'EOF'
|tazuneko: no display: neither WAYLAND_DISPLAY nor DISPLAY is set
wayland-7|tazuneko: no display: WAYLAND_DISPLAY names no running Wayland compositor and DISPLAY is not set
EOF

# The sway IPC socket, where sway can run here.
for tool in sway swaymsg grim wtype swayidle swaylock; do
  command -v "$tool" >/dev/null || { finish "sway is not installed: only the X socket was tried"; exit 0; }
done
. "$(dirname "$0")/lib/wayland_common.sh"
start_sway 640x480
saver_falls_back_to_x11 "WAYLAND_DISPLAY naming the sway IPC socket" "$SWAYSOCK"

finish
