#!/bin/bash
# The preview (/p N, /l N) inside a 152x112 window of another program: a
# child titled "Preview" fills it and shows the top-left part of the
# full-screen scene at full scale; pointer moves leave it alone; it follows
# its parent's size and exits 0 when the parent's window goes away.
set -u
. "$(dirname "$0")/lib/live_common.sh"

start_xvfb 1024x768

for switch in /p -l /P; do
  open_test_window 152x112
  start_saver "$switch" "$window_id"
  preview=$(wait_for_named_window Preview)
  if [ -z "$preview" ]; then
    fail "$switch: no window titled \"Preview\""
  else
    sleep 0.5
    children=$(xwininfo -id "$window_id" -children)
    grep -q '"Preview": ()  152x112+0+0' <<<"$children" || fail "$switch: the preview does not fill its parent: $children"
  fi
  expect_scene_soon "$scratch/preview.png" "$switch preview" -window root -crop 152x112+0+0
  # A scene of the screen's size puts its border tiles along the top and
  # left edges of the preview; a scene squeezed into the preview would run
  # them along its right and bottom edges too. So the top rows hold tile
  # strokes and the bottom right corner, far from both edges, is background
  # except when a picture's tile flies through it.
  convert "$scratch/preview.png" -crop 152x24+0+0 "$scratch/top.png"
  [ "$(pixel_count "$scratch/top.png" FFFFFF)" -gt 0 ] || fail "$switch: no tiles along the top edge"
  clear_corners=0
  for _ in 1 2 3 4 5; do
    import -window root -crop 24x24+128+88 "$scratch/corner.png"
    [ "$(pixel_count "$scratch/corner.png" 0000FF)" -eq 576 ] && clear_corners=$((clear_corners + 1))
    sleep 0.2
  done
  [ "$clear_corners" -ge 3 ] || fail "$switch: the bottom right corner held tiles in $((5 - clear_corners)) of 5 shots"

  for position in "10 10" "70 50" "140 100" "600 400"; do
    # shellcheck disable=SC2086
    xdotool mousemove $position click 1 key a
  done
  sleep 0.3
  expect_saver_running "$switch after pointer moves, clicks and keys"

  kill "$window_pid"
  expect_saver_exit_zero "$switch when the parent window goes away"
done

# The preview follows its parent's size; the scene keeps the screen's.
open_test_window 152x112
start_saver /p "$window_id"
wait_for_named_window Preview >/dev/null
xdotool windowsize "$window_id" 400 300
preview_is_400x300() { grep -q '"Preview": ()  400x300+0+0' <<<"$(xwininfo -id "$window_id" -children)"; }
wait_until 10 preview_is_400x300 || fail "the preview does not follow its parent to 400x300"
expect_scene_soon "$scratch/larger.png" "preview grown to 400x300" -window root -crop 400x300+0+0
kill "$saver_pid"
expect_saver_exit_zero "SIGTERM to the preview"
kill "$window_pid"

finish
