#!/bin/bash
# The cost of a recording against rendering the same frames: the wall time
# (and user + system time) of `--record` for SECONDS seconds and of
# `--render` of as many frames, same size, same clock and the default
# settings, the median of RUNS runs each, their ratio (target at most 6),
# and the recording's size in bytes. With RECORDING_CHECK naming the
# recording_check program, every frame of the recording as a viewer shows
# it is then compared with the frame the saver renders; with RECORDING_CODES
# naming the recording_codes program, where the recording's bytes go is
# printed too.
#   TAZUNEKO=build/tazuneko [RECORDING_CHECK=build/bench/recording_check] \
#     [RECORDING_CODES=build/bench/recording_codes] \
#     bash bench/recording.sh [SECONDS] [WIDTHxHEIGHT] [RUNS]
set -u
: "${TAZUNEKO:?path of the tazuneko binary}"
seconds=${1:-60}
size=${2:-1920x1080}
runs=${3:-3}
clock=1700000000
frames=$((seconds * 11))
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/common.sh"
make_scratch recording-bench
export XDG_CONFIG_HOME=$scratch/config
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# timed NAME COMMAND...: runs COMMAND and appends "wall cpu" in seconds to
# $scratch/NAME.
timed() {
  local name=$1
  shift
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>>"$scratch/$name.raw" || { echo "failed: $*" >&2; exit 1; }
  tail -1 "$scratch/$name.raw" | awk '{ print $1, $2 + $3 }' >>"$scratch/$name"
}
# median NAME COLUMN: the median of that column of $scratch/NAME.
median() { sort -n -k "$2" "$scratch/$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'; }

gif=$scratch/recording.gif
# The runs alternate, so that a change in the machine's load falls on both.
for ((run = 0; run < runs; ++run)); do
  timed render "$TAZUNEKO" --render "$frames" --size "$size" --clock "$clock"
  timed record "$TAZUNEKO" --record "$gif" --seconds "$seconds" --size "$size" --clock "$clock"
done
render_wall=$(median render 1)
record_wall=$(median record 1)
render_cpu=$(median render 2)
record_cpu=$(median record 2)
bytes=$(stat -c %s "$gif")
awk -v s="$seconds" -v z="$size" -v n="$frames" -v rw="$render_wall" -v cw="$record_wall" -v rc="$render_cpu" \
  -v cc="$record_cpu" -v b="$bytes" -v r="$runs" 'BEGIN {
    printf "render %d frames at %s: %.2f s wall, %.2f s CPU (median of %d)\n", n, z, rw, rc, r
    printf "record %d s at %s:      %.2f s wall, %.2f s CPU (median of %d)\n", s, z, cw, cc, r
    printf "record / render: %.1f x wall, %.1f x CPU (target at most 6)\n", cw / rw, cc / rc
    printf "recording: %d bytes\n", b
  }'

if [[ -n ${RECORDING_CHECK:-} ]]; then
  width=${size%x*}
  height=${size#*x}
  "$RECORDING_CHECK" "$gif" "$width" "$height" "$clock" | tail -5
fi
if [[ -n ${RECORDING_CODES:-} ]]; then
  "$RECORDING_CODES" "$gif"
fi
