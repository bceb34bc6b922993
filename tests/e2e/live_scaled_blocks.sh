#!/bin/bash
# A full-screen saver at --scale 2 shows every scene pixel as a whole 2x2
# block of one colour, on the even grid from the top left, in the scene's
# own colours only (the blue background of the test settings and white
# strokes; a smoothing filter would add blends of them), however the frame
# is enlarged; on a screen of odd size the column and the row left over
# show the background colour.
set -u
. "$(dirname "$0")/lib/live_common.sh"

# blocks_uniform IMAGE: every 2x2 block from the top left is one colour.
blocks_uniform() {
  convert "$1" -sample 50% -sample 200% "$scratch/blocks.png"
  [ "$(compare -metric AE "$1" "$scratch/blocks.png" null: 2>&1)" = 0 ]
}

# only_scene_colours IMAGE: no colour but the blue background and white.
only_scene_colours() {
  convert "$1" -depth 8 -format %c histogram:info:- | awk '{ print $3 }' | sort | tr '\n' ' '
}

# expect_blocks SIZE WHAT: the saver on a screen of SIZE at --scale 2; sets
# the screenshot `shot`.
expect_blocks() {
  local size=$1 what=$2 width height
  start_xvfb "$size"
  start_saver /s --scale 2
  wait_for_named_window "Screen Saver" >/dev/null
  shot="$scratch/$size.png"
  expect_scene_soon "$shot" "$what" -window root
  width=$(identify -format '%w' "$shot")
  height=$(identify -format '%h' "$shot")
  convert "$shot" -crop "$((width / 2 * 2))x$((height / 2 * 2))+0+0" +repage "$scratch/covered.png"
  blocks_uniform "$scratch/covered.png" || fail "$what: a 2x2 block of the even grid holds two colours"
  expect_equal "$what: the colours on the screen" "#0000FF #FFFFFF " "$(only_scene_colours "$shot")"
  kill "$saver_pid"
  expect_saver_exit_zero "$what"
}

expect_blocks 1280x960 "1280x960 at scale 2"

expect_blocks 1001x601 "1001x601 at scale 2"
convert "$shot" -crop 1x601+1000+0 +repage "$scratch/column.png"
convert "$shot" -crop 1000x1+0+600 +repage "$scratch/row.png"
expect_equal "1001x601: the column left over" "#0000FF " "$(only_scene_colours "$scratch/column.png")"
expect_equal "1001x601: the row left over" "#0000FF " "$(only_scene_colours "$scratch/row.png")"

finish "scaled frames of whole blocks in the scene's colours, the margin in the background's"
