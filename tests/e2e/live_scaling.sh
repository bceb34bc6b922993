#!/bin/bash
# Monitors and density under Xvfb: a screen split into two RandR monitors
# runs a whole scene on each, in full screen and on the bare root window,
# with a full border run on both sides of the seam, and restarts its scenes
# when monitors are declared while it runs; a 3840x2160 screen at 192 dpi
# picks scale 2 by itself, in full screen and in a daemon's window (a preview
# stays one pixel for each), and a 1920x1080 one at 96 dpi stays at scale 1,
# unless Xft.dpi says 192 where no size in millimetres is plausible.
set -u
. "$(dirname "$0")/lib/live_common.sh"

# band_parts IMAGE X: in how many eighths of its height the 24-pixel-wide
# column band from X shows tile strokes.
band_parts() {
  local height part count=0
  height=$(identify -format '%h' "$1")
  for part in 0 1 2 3 4 5 6 7; do
    convert "$1" -crop "24x$((height / 8))+$2+$((part * height / 8))" +repage "$scratch/band.png"
    [ "$(pixel_count "$scratch/band.png" FFFFFF)" -gt 0 ] && count=$((count + 1))
  done
  echo "$count"
}

# expect_seam_runs IMAGE WHAT: a border run down the whole height on both
# sides of the seam.
expect_seam_runs() {
  expect_equal "$2: eighths of the height with tiles left of the seam" 8 "$(band_parts "$1" 1000)"
  expect_equal "$2: eighths of the height with tiles right of the seam" 8 "$(band_parts "$1" 1024)"
}

start_xvfb 2048x768
xrandr --setmonitor L 1024/260x768/195+0+0 screen >/dev/null
xrandr --setmonitor R 1024/260x768/195+1024+0 none >/dev/null
xdotool mousemove 500 400

start_saver /s
wait_for_named_window "Screen Saver" >/dev/null
expect_scene_soon "$scratch/two.png" "full screen on two monitors" -window root
expect_seam_runs "$scratch/two.png" "full screen on two monitors"
# The end rules stay those of the one window.
xdotool mousemove 510 400
expect_saver_exit_zero "a pointer move over two scenes"

start_saver --root
expect_scene_soon "$scratch/root.png" "the bare root window on two monitors" -window root
expect_seam_runs "$scratch/root.png" "the bare root window on two monitors"
kill "$saver_pid"
expect_saver_exit_zero "--root on two monitors, ended by a signal"

# Monitors declared while it runs: one scene becomes two.
xrandr --delmonitor L >/dev/null
xrandr --delmonitor R >/dev/null
start_saver /s
expect_scene_soon "$scratch/one.png" "full screen on one monitor" -window root
xrandr --setmonitor L 1024/260x768/195+0+0 screen >/dev/null
xrandr --setmonitor R 1024/260x768/195+1024+0 none >/dev/null
seam_runs_shown() {
  import -window root "$scratch/after.png" 2>/dev/null && [ "$(band_parts "$scratch/after.png" 1024)" = 8 ]
}
wait_until 10 seam_runs_shown || true
expect_seam_runs "$scratch/after.png" "after the monitors were declared"
kill "$saver_pid"
expect_saver_exit_zero "full screen after a change of monitors"

# blocks_uniform IMAGE N: every N x N block of IMAGE is one colour.
blocks_uniform() {
  local percent=$((100 / $2))
  convert "$1" -sample "$percent%" -sample "$(($2 * 100))%" "$scratch/blocks.png"
  [ "$(compare -metric AE "$1" "$scratch/blocks.png" null: 2>&1)" = 0 ]
}

start_xvfb 3840x2160 -dpi 192
xrandr --setmonitor M 3840/508x2160/286+0+0 screen >/dev/null
start_saver /s
expect_scene_soon "$scratch/dense.png" "full screen at 192 dpi" -window root
blocks_uniform "$scratch/dense.png" 2 || fail "192 dpi: a 2x2 block holds two colours, the scale is not 2"
blocks_uniform "$scratch/dense.png" 4 && fail "192 dpi: every 4x4 block is one colour, the scale is above 2"
kill "$saver_pid"
expect_saver_exit_zero "full screen at 192 dpi"
# A window a daemon gives on that monitor is one scene at the same scale.
open_test_window 640x480
XSCREENSAVER_WINDOW=$window_id start_saver --root
expect_scene_soon "$scratch/daemon.png" "a daemon's window at 192 dpi" -window root -crop 640x480+0+0
blocks_uniform "$scratch/daemon.png" 2 || fail "a daemon's window at 192 dpi: a 2x2 block holds two colours"
kill "$window_pid"
expect_saver_exit_zero "a daemon's window at 192 dpi when it is destroyed"
# A preview shows the primary monitor's logical scene one pixel for each.
open_test_window 640x480
start_saver /p "$window_id"
expect_scene_soon "$scratch/preview.png" "a preview at 192 dpi" -window root -crop 640x480+0+0
blocks_uniform "$scratch/preview.png" 2 && fail "a preview at 192 dpi: every 2x2 block is one colour, it is enlarged"
kill "$window_pid"
expect_saver_exit_zero "a preview at 192 dpi when its parent is destroyed"

start_xvfb 1920x1080 -dpi 96
start_saver /s
expect_scene_soon "$scratch/plain.png" "full screen at 96 dpi" -window root
blocks_uniform "$scratch/plain.png" 2 && fail "96 dpi: every 2x2 block is one colour, the scale is above 1"
kill "$saver_pid"
expect_saver_exit_zero "full screen at 96 dpi"

# Without a plausible size in millimetres (a monitor declared without one on
# a screen claiming 10 dpi), the Xft.dpi resource decides.
start_xvfb 1920x1080 -dpi 10
xrandr --setmonitor M 1920/0x1080/0+0+0 screen >/dev/null
echo "Xft.dpi: 192" | xrdb -merge
start_saver /s
expect_scene_soon "$scratch/setting.png" "full screen with Xft.dpi 192" -window root
blocks_uniform "$scratch/setting.png" 2 || fail "Xft.dpi 192: a 2x2 block holds two colours, the scale is not 2"
kill "$saver_pid"
expect_saver_exit_zero "full screen with Xft.dpi 192"

# At --scale 3 on 1001x601 the scene is 333x200, enlarged to 999x600: the
# two columns and the row left over show the background colour, and follow
# it when a random background changes from picture to picture.
start_xvfb 1001x601
random_config="$scratch/random-config"
mkdir -p "$random_config"
printf '[Tazuneko]\nRGBR=128\nRGBG=128\nRGBB=128\nDSP=0\nCOMM=0\n' >"$random_config/Tazuneko.ini"
XDG_CONFIG_HOME=$random_config start_saver /s --scale 3
wait_for_named_window "Screen Saver" >/dev/null
backgrounds=()
mismatch=
# colours_of IMAGE GEOMETRY: the colours of that part of IMAGE, most common
# first.
colours_of() {
  convert "$1" -crop "$2" +repage -depth 8 -format %c histogram:info:- | sort -rn | awk '{ print $3 }'
}
# margin_follows: one screenshot's margin is its scene's most common colour;
# true once two backgrounds have been seen, or at the first margin that is
# not the background.
margin_follows() {
  import -window root "$scratch/margin.png" 2>/dev/null || return 1
  local background margin
  background=$(colours_of "$scratch/margin.png" 999x600+0+0 | head -n 1)
  margin=$({ colours_of "$scratch/margin.png" 2x601+999+0; colours_of "$scratch/margin.png" 999x1+0+600; } | sort -u |
    tr -d '\n')
  if [ "$margin" != "$background" ]; then
    mismatch="the margin shows $margin, the scene's background is $background"
    return 0
  fi
  [[ " ${backgrounds[*]} " == *" $background "* ]] || backgrounds+=("$background")
  [ "${#backgrounds[@]}" -ge 2 ]
}
wait_until 120 margin_follows || fail "--scale 3 on 1001x601: the background never changed (${backgrounds[*]})"
[ -z "$mismatch" ] || fail "--scale 3 on 1001x601: $mismatch"
kill "$saver_pid"
expect_saver_exit_zero "--scale 3 on 1001x601"

finish "a scene on each monitor, each at its monitor's scale"
