#!/bin/bash
# CPU cost of the full-screen saver on Wayland beside X11: Tazuneko /s for
# 20 s at 1920x1080 (or the time and size given) on a headless sway of its
# own, then with --x11 on an Xvfb of its own, each measured the same way:
# user + system time of the saver and of its display server from
# /proc/PID/stat. Last, the yardstick on the same Wayland desktop: XScreenSaver's
# phosphor under Xwayland, full screen, against the saver, both on one sway
# that runs Xwayland, with sway and Xwayland counted as the servers.
#   TAZUNEKO=build/tazuneko bash bench/wayland_cpu.sh [SECONDS] [WIDTHxHEIGHT]
set -u
: "${TAZUNEKO:?path of the tazuneko binary}"
seconds=${1:-20}
size=${2:-1920x1080}
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/common.sh"
make_scratch wayland-cpu
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config"
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/wayland_common.sh"
printf '[Tazuneko]\nRGBR=0\nRGBG=0\nRGBB=255\n' >"$XDG_CONFIG_HOME/Tazuneko.ini"

source "$(dirname "${BASH_SOURCE[0]}")/lib/cpu.sh"

echo "CPU time of tazuneko /s over $seconds s at $size:"
start_sway "$size"
user_command
measure_cpu Wayland "$sway_pid" "${user_command[@]}" "$scratch/tazuneko" /s
start_xvfb "$size"
XDG_CONFIG_HOME=$XDG_CONFIG_HOME measure_cpu X11 "$xvfb_pid" "$TAZUNEKO" /s --x11

# The same Wayland desktop's yardstick: XScreenSaver's phosphor, an X11
# program, runs there under Xwayland, full screen. Both are measured on one
# sway that runs Xwayland, counting sway and Xwayland as the servers.
phosphor=/usr/libexec/xscreensaver/phosphor
if [ ! -x "$phosphor" ] || ! command -v Xwayland >/dev/null; then
  echo "phosphor (xscreensaver-data) or Xwayland is not installed: no yardstick on Wayland" >&2
  exit 0
fi
kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
start_sway "$size" "xwayland force" "default_border none" 'for_window [class=".*"] fullscreen enable'
sway_command exec "echo \$DISPLAY >$scratch/display"
wait_until 20 test -s "$scratch/display" || { echo "sway started no Xwayland" >&2; exit 1; }
x_display=$(cat "$scratch/display")
wait_until 20 test -S "/tmp/.X11-unix/X${x_display#:}" || { echo "Xwayland did not start" >&2; exit 1; }
xwayland_pid=$(pgrep -P "$sway_pid" -x Xwayland)
echo "On one sway with Xwayland, servers = sway + Xwayland:"
user_command
measure_cpu Wayland "$sway_pid,$xwayland_pid" "${user_command[@]}" "$scratch/tazuneko" /s
measure_cpu phosphor "$sway_pid,$xwayland_pid" "${user_command[@]}" DISPLAY="$x_display" "$phosphor"
awk -v t="$(cat "$scratch/Wayland")" -v p="$(cat "$scratch/phosphor")" \
  'BEGIN { printf "tazuneko / phosphor on Wayland = %.2f (target at most 1)\n", t / p }'
