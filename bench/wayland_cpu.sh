#!/bin/bash
# CPU cost of the full-screen saver on Wayland beside X11: Tazuneko /s for
# 20 s at 1920x1080 (or the time and size given) on a headless sway of its
# own, then with --x11 on an Xvfb of its own, each measured the same way:
# user + system time of the saver and of its display server from
# /proc/PID/stat.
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
