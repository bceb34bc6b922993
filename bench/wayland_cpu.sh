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
ticks=$(getconf CLK_TCK)
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/common.sh"
make_scratch wayland-cpu
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config"
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/wayland_common.sh"
printf '[Tazuneko]\nRGBR=0\nRGBG=0\nRGBB=255\n' >"$XDG_CONFIG_HOME/Tazuneko.ini"

# cpu_ticks PID: user + system clock ticks the process has used.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME SERVER-PID COMMAND...: runs COMMAND for the time given and
# prints NAME, the saver's and the server's seconds of CPU.
measure() {
  local name=$1 server=$2
  shift 2
  local server_before
  server_before=$(cpu_ticks "$server")
  "$@" >/dev/null 2>&1 &
  local saver=$!
  stop_at_exit "$saver"
  sleep "$seconds"
  local saver_ticks server_ticks
  saver_ticks=$(cpu_ticks "$saver")
  server_ticks=$(($(cpu_ticks "$server") - server_before))
  kill "$saver"
  wait "$saver" 2>/dev/null
  awk -v n="$name" -v h="$saver_ticks" -v s="$server_ticks" -v t="$ticks" -v d="$seconds" \
    'BEGIN { printf "%-8s saver %6.2f s  server %6.2f s  total %6.2f s (%4.1f%% of one core)\n",
             n, h / t, s / t, (h + s) / t, 100 * (h + s) / t / d }'
}

echo "CPU time of tazuneko /s over $seconds s at $size:"
start_sway "$size"
user_command
measure Wayland "$sway_pid" "${user_command[@]}" "$scratch/tazuneko" /s
start_xvfb "$size"
XDG_CONFIG_HOME=$XDG_CONFIG_HOME measure X11 "$xvfb_pid" "$TAZUNEKO" /s --x11
