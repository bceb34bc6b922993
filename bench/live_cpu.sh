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
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/common.sh"
make_scratch cpu

source "$(dirname "${BASH_SOURCE[0]}")/lib/cpu.sh"

# measure NAME COMMAND...: the CPU of COMMAND and of an Xvfb of its own.
measure() {
  local name=$1
  shift
  start_xvfb "$size"
  local server=$xvfb_pid
  measure_cpu "$name" "$server" "$@"
  kill "$server"
  wait "$server" 2>/dev/null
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
