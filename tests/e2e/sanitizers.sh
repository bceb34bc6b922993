#!/usr/bin/env bash
# Builds the whole program with AddressSanitizer and UndefinedBehaviorSanitizer
# in a sub-build and runs the unit suite, a slice of the soak and the headless
# modes there. Any sanitizer report fails the test. Leaks are reported too;
# only those inside Qt and the font and X libraries are suppressed. Then the
# live saver runs 30 s in a window under Xvfb with LeakSanitizer, and once
# more under gdb to read the drawing-object counters around its destruction.
set -euo pipefail
source_dir="${TAZUNEKO_SOURCE_DIR:?}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
# A step that fails ends the script through set -e; this says which one.
trap 'echo "FAIL: exit $? at line $LINENO: $BASH_COMMAND" >&2' ERR
# The build and the instrumented runs take every core; at a lower priority
# they leave the tests beside them that time real X input at their pace.
renice -n 10 -p $$ >/dev/null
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

make_scratch sanitizers
work=$scratch
export XDG_CONFIG_HOME="$work/config"
"$build/tests/soak/tazuneko_soak" --frames 1000
tazuneko="$build/tazuneko"
"$tazuneko" --render 2000 --trace "$work/trace.jsonl"
test "$(wc -l <"$work/trace.jsonl")" -eq 2000
"$tazuneko" --render 400 --size 640x480 --clock 1700000000 --order turn --background random --comments \
  --frames "$work/frames" --every 100
test "$(find "$work/frames" -name 'frame-*.png' | wc -l)" -eq 4
# A hand-edited settings file at the ends of the 32-bit range, in random mode.
mkdir -p "$work/extreme"
printf '[Tazuneko]\nDSP=-2147483648\nRGBR=128\nRGBG=-2147483648\nRGBB=2147483647\nCOMM=2147483647\n' \
  >"$work/extreme/Tazuneko.ini"
XDG_CONFIG_HOME="$work/extreme" "$tazuneko" --render 2000 --size 320x240 --clock 1700000000
"$tazuneko" --gallery "$work/gallery"
test -s "$work/gallery/gallery.png"

# One server for the run with LeakSanitizer, one for the run under gdb.
start_xvfb 640x480
leak_display=$DISPLAY
start_xvfb 640x480
gdb_display=$DISPLAY
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

DISPLAY=$leak_display "$tazuneko" --window --comments --background random >"$work/live.log" 2>&1 &
live_pid=$!
stop_at_exit "$live_pid"
# LeakSanitizer cannot run under a debugger: the counters are read in a second run.
# SIGTERM starts the saver's end watchdog, a real-time timer whose SIGALRM ends
# the program outright if the ordinary end takes too long; stopped at the
# breakpoints on a busy machine it would, before the counters are read, so
# the debugger keeps that signal from the saver.
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" DISPLAY=$gdb_display gdb -batch -nx \
  -ex 'handle SIGTERM nostop noprint pass' -ex 'handle SIGALRM nostop noprint nopass' \
  -ex 'break releaseGlyphSet' -ex run \
  -ex "printf \"before %ld\\n\", '(anonymous namespace)::counters'.bitmapsDeleted" \
  -ex finish \
  -ex "printf \"after %ld %ld %ld %ld %ld %ld\\n\", '(anonymous namespace)::counters'.bitmapsCreated, '(anonymous namespace)::counters'.bitmapsDeleted, '(anonymous namespace)::counters'.surfacesCreated, '(anonymous namespace)::counters'.surfacesDeleted, '(anonymous namespace)::counters'.brushesCreated, '(anonymous namespace)::counters'.brushesDeleted" \
  -ex continue --args "$tazuneko" --window >"$work/gdb.log" 2>&1 &
gdb_pid=$!
stop_at_exit "$gdb_pid"
# The saver under gdb has its window once its scene runs; a few seconds of
# frames follow before it is ended.
DISPLAY=$gdb_display wait_for_window 60 --name '^Tazuneko$' >/dev/null || true
sleep 3
saver_under_gdb=$(pgrep -P "$gdb_pid" || true)
[ -n "$saver_under_gdb" ] || { cat "$work/gdb.log"; echo "the saver did not start under gdb"; exit 1; }
kill -TERM "$saver_under_gdb"
wait "$gdb_pid" || { cat "$work/gdb.log"; echo "gdb ended with a failure"; exit 1; }
read -r _ deleted_before < <(grep '^before ' "$work/gdb.log")
read -r _ bitmaps_created bitmaps_deleted surfaces_created surfaces_deleted brushes_created brushes_deleted \
  < <(grep '^after ' "$work/gdb.log")
echo "live counters: bitmaps $bitmaps_created/$bitmaps_deleted, surfaces $surfaces_created/$surfaces_deleted," \
  "brushes $brushes_created/$brushes_deleted, glyphs released $((bitmaps_deleted - deleted_before))"
[ "$((bitmaps_deleted - deleted_before))" -eq 80 ] || { echo "the glyph set did not release 80 bitmaps"; exit 1; }
[ "$bitmaps_created" -eq "$bitmaps_deleted" ] && [ "$surfaces_created" -eq "$surfaces_deleted" ] &&
  [ "$brushes_created" -eq "$brushes_deleted" ] || { echo "drawing objects outlive the saver window"; exit 1; }

sleep 20
kill -0 "$live_pid" || { cat "$work/live.log"; echo "the live saver ended by itself"; exit 1; }
kill -TERM "$live_pid"
status=0
wait "$live_pid" || status=$?
if [ "$status" -ne 0 ] || grep -q -E 'Sanitizer|runtime error' "$work/live.log"; then
  cat "$work/live.log"
  echo "the live saver exited $status or with a sanitizer report"
  exit 1
fi
echo "sanitizer runs clean"
