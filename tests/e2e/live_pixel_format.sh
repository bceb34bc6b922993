#!/bin/bash
# A screen of 16-bit pixels, which the saver cannot draw on: a preview on
# such a window is an unusable argument (exit 255), the other live modes a
# display it cannot use (exit 1); each says why in one line.
set -u
. "$(dirname "$0")/lib/live_common.sh"

# The later -screen replaces the 24-bit screen start_xvfb asks for.
start_xvfb 640x480 -screen 0 640x480x16

open_test_window 160x120
#   arguments | exit code
cases=(
  "/p $window_id|255"
  "--window-id $window_id|1"
  "--window|1"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r arguments expected <<<"$entry"
  read -r -a args <<<"$arguments"
  status=0
  timeout 20 "$TAZUNEKO" "${args[@]}" 2>"$scratch/stderr" || status=$?
  expect_equal "exit code of $arguments on a 16-bit window" "$expected" "$status"
  grep -q "pixel format is not 24-bit true colour" "$scratch/stderr" ||
    fail "$arguments: no reason on stderr: $(cat "$scratch/stderr")"
done

finish "live pixel format: all checks passed"
