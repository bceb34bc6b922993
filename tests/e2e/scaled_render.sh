#!/usr/bin/env bash
# --scale in the headless render: every frame of a 3840x2160 screen at scale
# 2 is, pixel for pixel, the frame of a 1920x1080 screen with each pixel
# doubled; at 1001x601 and scale 3 the column and row left over at the right
# and bottom show the background.
set -euo pipefail

binary=${TAZUNEKO:?TAZUNEKO must name the tazuneko binary}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
make_scratch scaled
export XDG_CONFIG_HOME=$scratch/config
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME"
# A random background, so that the frames change colour as they run.
printf '[Tazuneko]\nDSP=0\nRGBR=128\nRGBG=0\nRGBB=0\nCOMM=1\n' >"$XDG_CONFIG_HOME/Tazuneko.ini"
clock=1700000000

render() {  # folder size [scale]
  local args=(--render 12 --clock "$clock" --size "$2" --frames "$scratch/$1")
  [[ $# -gt 2 ]] && args+=(--scale "$3")
  "$binary" "${args[@]}" || fail "--render ${args[*]} failed"
}

render logical 1920x1080
render scaled 3840x2160 2
for frame in "$scratch"/logical/frame-*.png; do
  name=$(basename "$frame")
  convert "$frame" -filter point -resize 200% "$scratch/doubled.png"
  size=$(identify -format '%wx%h' "$scratch/scaled/$name")
  expect_equal "size of $name at scale 2" 3840x2160 "$size"
  differing=$(compare -metric AE "$scratch/doubled.png" "$scratch/scaled/$name" null: 2>&1 || true)
  expect_equal "pixels of $name unlike the doubled 1920x1080 frame" 0 "$differing"
done

# The margin: 1001x601 at scale 3 is a 333x200 scene with one column and
# one row left over, which take the frame's background (the colour of its
# top left pixel, where no tile stands at the start).
render margin 1001x601 3
first=$scratch/margin/frame-000000.png
background=$(convert "$first" -crop 1x1+30+30 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1)
for crop in 1x601+1000+0 1001x1+0+600; do
  colours=$(convert "$first" -crop "$crop" -depth 8 -unique-colors txt:- | grep -o '#[0-9A-F]\{6\}' | sort -u)
  expect_equal "colours of the margin $crop" "$background" "$colours"
done
finish "the scaled frames are the logical frames enlarged"
