#!/bin/bash
# The cost of showing the scene enlarged on a 3840x2160 screen at scale 2:
# the frame benchmark's scaled frames against the fill-and-copy floor of a
# 3840x2160 frame in the same run (at most 1.5 times it), and the live CPU
# time of the saver and its X server beside the XScreenSaver hacks, at
# 3840x2160 among the others (live_cpu.sh).
#   TAZUNEKO=build/tazuneko FRAME_COST=build/bench/frame_cost bash bench/scaling.sh [SECONDS]
set -u
: "${TAZUNEKO:?path of the tazuneko binary}"
: "${FRAME_COST:?path of the frame_cost benchmark}"
seconds=${1:-20}
results=$(mktemp /tmp/tazuneko-scaling-XXXXXX.csv)
trap 'rm -f "$results"' EXIT

"$FRAME_COST" --benchmark_filter='^(fillPlusCopy/3840/2160|borderFrame/3840/2160/2|pictureFrame/3840/2160/2)$' \
  --benchmark_format=csv --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null >"$results"
# The medians' CPU time, in the benchmarks' unit (microseconds).
median() { awk -F, -v name="\"$1_median\"" '$1 == name { print $4 }' "$results"; }
floor=$(median fillPlusCopy/3840/2160)
for frame in borderFrame pictureFrame; do
  cost=$(median "$frame/3840/2160/2")
  awk -v n="$frame" -v c="$cost" -v f="$floor" \
    'BEGIN { printf "%-12s at 3840x2160 scale 2: %8.0f us, %.2f x the fill-and-copy floor of %.0f us (target at most 1.5)\n", n, c, c / f, f }'
done

bash "$(dirname "$0")/live_cpu.sh" "$seconds"
