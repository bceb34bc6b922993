#!/bin/bash
# CPU cost of the live saver: Tazuneko full screen (/s) and XScreenSaver's
# xmatrix hack (--root), each for 20 s at 1920x1080 (or the size given) on an
# Xvfb of its own, measured the same way: user + system time of the hack and
# of its X server from /proc/PID/stat. Tazuneko's total should be at most a
# third of xmatrix's. Options after the size go to Tazuneko.
#   TAZUNEKO=build/tazuneko bash bench/live_cpu.sh [SECONDS] [WIDTHxHEIGHT] [OPTION...]
set -u
: "${TAZUNEKO:?path of the tazuneko binary}"
seconds=${1:-20}
size=${2:-1920x1080}
options=("${@:3}")
xmatrix=/usr/libexec/xscreensaver/xmatrix
[ -x "$xmatrix" ] || { echo "xmatrix is not installed (xscreensaver-data-extra)" >&2; exit 1; }
ticks=$(getconf CLK_TCK)
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/common.sh"
make_scratch cpu

# cpu_ticks PID: user + system clock ticks the process has used.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME COMMAND...: prints NAME, hack seconds, server seconds; each
# command runs on a server of its own.
measure() {
  local name=$1
  shift
  start_xvfb "$size"
  local server=$xvfb_pid
  local server_before
  server_before=$(cpu_ticks "$server")
  "$@" >/dev/null 2>&1 &
  local hack=$!
  stop_at_exit "$hack"
  sleep "$seconds"
  local hack_ticks server_ticks
  hack_ticks=$(cpu_ticks "$hack")
  server_ticks=$(($(cpu_ticks "$server") - server_before))
  kill "$hack"
  wait "$hack" 2>/dev/null
  kill "$server"
  wait "$server" 2>/dev/null
  awk -v n="$name" -v h="$hack_ticks" -v s="$server_ticks" -v t="$ticks" \
    'BEGIN { printf "%-10s hack %6.2f s  X server %6.2f s  total %6.2f s\n", n, h / t, s / t, (h + s) / t }'
  echo "$(((hack_ticks + server_ticks)))" >"$scratch/$name"
}

config="$scratch/config"
mkdir -p "$config"
printf '[Tazuneko]\nRGBR=0\nRGBG=0\nRGBB=255\n' >"$config/Tazuneko.ini"

echo "CPU time over $seconds s at $size under Xvfb (tazuneko ${options[*]}):"
XDG_CONFIG_HOME=$config measure tazuneko "$TAZUNEKO" /s "${options[@]}"
measure xmatrix "$xmatrix" --root
ours=$(cat "$scratch/tazuneko")
theirs=$(cat "$scratch/xmatrix")
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "tazuneko / xmatrix = %.2f (target at most 0.33)\n", a / b }'
