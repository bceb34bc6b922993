#!/bin/bash
# A full-screen saver at --scale 2 or 4 shows every scene pixel as a whole
# block of one colour, on the grid from the top left, in the scene's own
# colours only (the blue background of the test settings and white strokes;
# a smoothing filter would add blends of them), however the frame is
# enlarged; on a screen of a size no multiple of the scale the columns and
# rows left over show the background colour.
set -u
. "$(dirname "$0")/lib/live_common.sh"

# colours_of IMAGE: the colours IMAGE holds, in order, each followed by a space.
colours_of() {
  convert "$1" -depth 8 -format %c histogram:info:- | awk '{ print $3 }' | sort | tr '\n' ' '
}

#   screen size | scale
for case in "1280x960|2" "1001x601|2" "1283x962|4"; do
  IFS='|' read -r size scale <<<"$case"
  what="$size at scale $scale"
  start_xvfb "$size"
  start_saver /s --scale "$scale"
  wait_for_named_window "Screen Saver" >/dev/null
  shot="$scratch/$size.png"
  expect_scene_soon "$shot" "$what" -window root
  kill "$saver_pid"
  expect_saver_exit_zero "$what"
  expect_equal "$what: the colours on the screen" "#0000FF #FFFFFF " "$(colours_of "$shot")"
  width=${size%x*}
  height=${size#*x}
  covered_width=$((width / scale * scale))
  covered_height=$((height / scale * scale))
  convert "$shot" -crop "${covered_width}x${covered_height}+0+0" +repage "$scratch/covered.png"
  convert "$scratch/covered.png" -sample "$((100 / scale))%" -sample "$((100 * scale))%" "$scratch/blocks.png"
  expect_equal "$what: pixels that differ from their block's top left" 0 \
    "$(compare -metric AE "$scratch/covered.png" "$scratch/blocks.png" null: 2>&1)"
  if [ "$covered_width" -lt "$width" ]; then
    convert "$shot" -crop "$((width - covered_width))x$height+$covered_width+0" +repage "$scratch/column.png"
    expect_equal "$what: the columns left over" "#0000FF " "$(colours_of "$scratch/column.png")"
  fi
  if [ "$covered_height" -lt "$height" ]; then
    convert "$shot" -crop "${covered_width}x$((height - covered_height))+0+$covered_height" +repage "$scratch/row.png"
    expect_equal "$what: the rows left over" "#0000FF " "$(colours_of "$scratch/row.png")"
  fi
done

finish "scaled frames of whole blocks in the scene's colours, the margin in the background's"
