#!/bin/bash
# CPU cost of the live saver: Tazuneko full screen (/s) beside XScreenSaver's
# phosphor and xmatrix hacks (--root), each for 20 s on an Xvfb of its own,
# at 1920x1080 and at 3840x2160 with Tazuneko at scale 2, all measured the
# same way: user + system time of the program and of its X server from
# /proc/PID/stat. Tazuneko's total should be no more than phosphor's, and its
# resident memory at 1920x1080 under 25 MiB. Last, Tazuneko at 1920x1080 with
# its window wholly covered by another one from the moment it shows, where it
# should cost next to nothing. Options go to Tazuneko.
#   TAZUNEKO=build/tazuneko bash bench/live_cpu.sh [SECONDS] [OPTION...]
set -u
: "${TAZUNEKO:?path of the tazuneko binary}"
seconds=${1:-20}
options=("${@:2}")
hacks=/usr/libexec/xscreensaver
for hack in phosphor xmatrix; do
  [ -x "$hacks/$hack" ] || { echo "$hacks/$hack is not installed (xscreensaver-data, -data-extra)" >&2; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/common.sh"
make_scratch cpu

source "$(dirname "${BASH_SOURCE[0]}")/lib/cpu.sh"

# measure NAME SIZE COMMAND...: the CPU of COMMAND and of an Xvfb of its own.
measure() {
  local name=$1 size=$2
  shift 2
  start_xvfb "$size"
  local server=$xvfb_pid
  measure_cpu "$name" "$server" "$@"
  kill "$server"
  wait "$server" 2>/dev/null
}

config="$scratch/config"
mkdir -p "$config"
printf '[Tazuneko]\nRGBR=0\nRGBG=0\nRGBB=255\n' >"$config/Tazuneko.ini"

#   size | Tazuneko's scale
for case in "1920x1080|1" "3840x2160|2"; do
  IFS='|' read -r size scale <<<"$case"
  echo "CPU time over $seconds s at $size under Xvfb (tazuneko --scale $scale ${options[*]}):"
  XDG_CONFIG_HOME=$config measure "tazuneko-$size" "$size" "$TAZUNEKO" /s --scale "$scale" "${options[@]}"
  measure "phosphor-$size" "$size" "$hacks/phosphor" --root
  measure "xmatrix-$size" "$size" "$hacks/xmatrix" --root
  ours=$(cat "$scratch/tazuneko-$size")
  awk -v a="$ours" -v b="$(cat "$scratch/phosphor-$size")" -v c="$(cat "$scratch/xmatrix-$size")" \
    'BEGIN { printf "tazuneko / phosphor = %.2f (target at most 1), tazuneko / xmatrix = %.2f\n", a / b, a / c }'
done
# A plain window mapped once the saver's is mapped lies above it: with no
# window manager nothing raises the saver again.
test_window=${TAZUNEKO_BUILD_DIR:-$(dirname "$TAZUNEKO")}/tests/tazuneko_test_window
if [ -x "$test_window" ]; then
  echo "CPU time over $seconds s at 1920x1080 under Xvfb, the saver covered (tazuneko ${options[*]}):"
  start_xvfb 1920x1080
  cover_server=$xvfb_pid
  (
    xdotool search --sync --name '^Screen Saver$' >/dev/null 2>&1
    exec "$test_window" 1920x1080+0+0 >/dev/null
  ) &
  cover=$!
  stop_at_exit "$cover"
  XDG_CONFIG_HOME=$config measure_cpu "covered" "$cover_server" "$TAZUNEKO" /s "${options[@]}"
  kill "$cover" 2>/dev/null
  wait "$cover" 2>/dev/null
  kill "$cover_server"
  wait "$cover_server" 2>/dev/null
else
  echo "no $test_window: the covered case is left out (build the tests)" >&2
fi
awk -v r="$(cat "$scratch/tazuneko-1920x1080.rss")" \
  'BEGIN { printf "tazuneko resident at 1920x1080: %.1f MiB (target under 25)\n", r / 1024 }'
