#!/usr/bin/env bash
# Builds the whole program with AddressSanitizer and UndefinedBehaviorSanitizer
# in a sub-build and runs the unit suite, a slice of the soak and the headless
# modes there. Any sanitizer report fails the test. Leaks are reported too;
# only those inside Qt and the font and X libraries are suppressed.
set -euo pipefail
source_dir="${TAZUNEKO_SOURCE_DIR:?}"
build="${TAZUNEKO_BUILD_DIR:?}/asan"
mkdir -p "$build"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAZUNEKO_SANITIZE=ON \
  -DTAZUNEKO_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$source_dir/tests/sanitizers/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
cmake --build "$build" -j "$(nproc)"

# The unit suite; the end-to-end scripts run against the ordinary build.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^(e2e|soak)\.'

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
"$build/tests/soak/tazuneko_soak" --frames 1000
tazuneko="$build/tazuneko"
"$tazuneko" --render 2000 --trace "$work/trace.jsonl"
test "$(wc -l <"$work/trace.jsonl")" -eq 2000
"$tazuneko" --render 400 --size 640x480 --clock 1700000000 --order turn --background random --comments \
  --frames "$work/frames" --every 100
test "$(find "$work/frames" -name 'frame-*.png' | wc -l)" -eq 4
"$tazuneko" --gallery "$work/gallery"
test -s "$work/gallery/gallery.png"
echo "sanitizer runs clean"
