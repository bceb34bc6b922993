#!/usr/bin/env bash
# A day of frames: runs the saver headless for 24 simulated hours (950,400
# frames at 11 a second) in each of the eight setting modes on two screen
# sizes, one process per run, all checked after every frame. Prints each
# run's figures and the wall time.
#   bash bench/soak_day.sh [BUILD_DIR]    (default: build-rel-soak beside this folder)
set -euo pipefail
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$source_dir/build-rel-soak}"
frames="${SOAK_FRAMES:-950400}"

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tazuneko_soak >/dev/null
soak="$build/tests/soak/tazuneko_soak"

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
start=$(date +%s)
pids=()
for size in 320x240 640x480; do
  for order in random turn; do
    for colour in fixed random; do
      for comments in on off; do
        mode="$order-$colour-$comments"
        "$soak" --frames "$frames" --size "$size" --mode "$mode" >"$logs/$size-$mode.log" 2>&1 &
        pids+=($!)
      done
    done
  done
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
end=$(date +%s)
grep -hv '^QStandardPaths' "$logs"/*.log
echo "wall time: $((end - start)) s for ${#pids[@]} runs of $frames frames"
exit "$failed"
