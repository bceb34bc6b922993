#!/bin/bash
# Command lines the live saver refuses, and what it does without a display:
# each failure is one line on stderr and the documented exit code.
set -u
. "$(dirname "$0")/lib/live_common.sh"

start_xvfb 640x480
open_test_window 100x100

# expect_exit CODE ARGS...: the exit code and exactly one line on stderr
# (none for exit code 0).
expect_exit() {
  local code=$1
  shift
  timeout 10 "$TAZUNEKO" "$@" >/dev/null 2>"$scratch/err"
  local rc=$?
  [ "$rc" -eq "$code" ] || fail "tazuneko $*: exit code $rc, expected $code"
  local lines
  lines=$(wc -l <"$scratch/err")
  if [ "$code" -eq 0 ]; then
    [ "$lines" -eq 0 ] || fail "tazuneko $*: wrote to stderr: $(cat "$scratch/err")"
  else
    [ "$lines" -eq 1 ] || fail "tazuneko $*: $lines lines on stderr, expected 1: $(cat "$scratch/err")"
  fi
}

while read -r code arguments; do
  # shellcheck disable=SC2086
  expect_exit "$code" $arguments
done <<CASES
255 /x
255 -q
255 /p
255 /p 0
255 /p abc
255 /l -5
255 /p 4000000
255 --window-id 4000000
255 --window-id nothing
255 --frobnicate
255 -sizes 10x10
255 -screensaver-off
255 --window --root
255 --record x.gif --gallery y
255 --record x.gif --fps 5
255 --wayland --root
255 --scale 5
255 --scale 2
255 /s --x11 --wayland
255 --render 1 --size 16384x16384
255 --render 11 --clock 9223372036854775807
0 /a
0 -A 1234
0 --help
0 -h
0 --version
CASES

# An unusable $XSCREENSAVER_WINDOW is a bad command line too.
XSCREENSAVER_WINDOW=garbage expect_exit 255 --root

# The preview needs an existing window: after its window is gone, it is refused.
gone=$window_id
kill "$window_pid"
wait "$window_pid" 2>/dev/null
sleep 0.2
expect_exit 255 /p "$gone"
# The window that is missing is named the way it was written.
for written in "$gone" "$(printf '0x%X' "$gone")" "$(printf '0x%010x' "$gone")"; do
  for arguments in "/p $written" "--window-id $written"; do
    # shellcheck disable=SC2086
    expect_exit 255 $arguments
    grep -qF "window $written does not exist" "$scratch/err" || fail "tazuneko $arguments: $(cat "$scratch/err")"
  done
  XSCREENSAVER_WINDOW=$written expect_exit 255 --root
  grep -qF "window $written does not exist" "$scratch/err" ||
    fail "XSCREENSAVER_WINDOW=$written --root: $(cat "$scratch/err")"
done

# A command line that is not understood is refused the same way without a
# display: before a window is grabbed or a display is opened.
for arguments in "-sizes 10x10" "-screensaver-off" "--window-id 5 --wayland" "--render 5 --gallery g"; do
  # shellcheck disable=SC2086
  DISPLAY= expect_exit 255 $arguments
done

# No display at all, or one nobody serves: exit 1 with one line, before
# anything else is tried.
nobody=$(unserved_display) || { fail "no display number is free"; finish; }
for arguments in "/s" "/p 12345" "--root" "--window-id 12345" "--window" "/c"; do
  # shellcheck disable=SC2086
  DISPLAY= expect_exit 1 $arguments
  grep -qE "DISPLAY is not set|nor DISPLAY is set" "$scratch/err" || fail "tazuneko $arguments without DISPLAY: $(cat "$scratch/err")"
  # shellcheck disable=SC2086
  DISPLAY=$nobody expect_exit 1 $arguments
  grep -q "cannot open the X display $nobody" "$scratch/err" || fail "tazuneko $arguments on $nobody: $(cat "$scratch/err")"
done

finish
