#!/bin/bash
# A window far larger than the largest scene (32767 x 32767, the most X
# allows): --window-id draws the scene into its top left at the largest
# size, and the saver's memory stays that of the largest scene. Memory that
# runs out ends it with a message.
set -u
. "$(dirname "$0")/lib/live_common.sh"

start_xvfb 640x480
open_test_window 32767x32767
start_saver --window-id "$window_id"
expect_scene_soon "$scratch/top-left.png" "--window-id on a 32767x32767 window" -window root -crop 64x64+0+0
expect_saver_running "--window-id on a 32767x32767 window"
# A frame of the largest scene is 256 MiB; one of the whole window would be 4 GiB.
peak=$(awk '/^VmPeak:/ { print $2 }' "/proc/$saver_pid/status")
[ "${peak:-0}" -lt 1500000 ] || fail "the saver took ${peak} kB of memory for a 32767x32767 window"
kill "$saver_pid"
expect_saver_exit_zero "SIGTERM to --window-id on a 32767x32767 window"

# Without the memory for even one frame of the largest scene (under a limit
# of 250 MB, where the saver itself takes about 90 MB), the saver ends with
# exit 1 and says it ran out of memory, in that one line.
status=0
(ulimit -v 250000; exec timeout 20 "$TAZUNEKO" --window-id "$window_id") 2>"$scratch/stderr" || status=$?
expect_equal "exit code without the memory for a frame" 1 "$status"
expect_equal "what the saver says without the memory for a frame" "tazuneko: out of memory" "$(cat "$scratch/stderr")"

finish "live large window: all checks passed"
