#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a sub-build and runs each one
# for a bounded time from its seed corpus. Any crash, hang, leak or sanitizer
# report fails the test. FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
source_dir="${TAZUNEKO_SOURCE_DIR:?}"
# Not "fuzz": that folder belongs to the project build's own fuzz/ subdirectory.
build="${TAZUNEKO_BUILD_DIR:?}/fuzzers"
seconds="${FUZZ_SECONDS:-60}"
# The build and the fuzzing take every core; at a lower priority they leave
# the tests beside them that time real X input at their pace.
renice -n 10 -p $$ >/dev/null

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAZUNEKO_BUILD_FUZZERS=ON -DTAZUNEKO_BUILD_TESTS=OFF -DTAZUNEKO_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
targets=(settings command_line bitmap)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

work="$build/run"
rm -rf "$work"
mkdir -p "$work"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  # New inputs go to the scratch folder; the seed corpus in the tree is only read.
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$target-" "$work/$target" "$source_dir/fuzz/corpus/$target" >"$work/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for index in "${!targets[@]}"; do
  target="${targets[$index]}"
  status=0
  wait "${pids[$index]}" || status=$?
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")"
  echo "fuzz_$target: exit $status, ${executions:-?} executions"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 60 "$work/$target.log"
    ls "$work/$target"-* 2>/dev/null || true
  fi
done
exit "$failed"
