#!/bin/bash
# --window where the compositor leaves the decorations to the window: under
# weston (its X11 back end inside an Xvfb, whose input xdotool gives it) the
# window has a title bar of its own above the scene, its close button ends
# the program with exit 0, and dragging its corner resizes it, the scene
# following the new size.
set -u
. "$(dirname "$0")/lib/live_common.sh"
. "$(dirname "$0")/lib/weston_common.sh"
command -v python3 >/dev/null || skip "python3 is not installed"
compgen -G "/usr/lib/*/libdecor/plugins-1/*.so" >/dev/null || skip "no libdecor plugin is installed"
start_xvfb 1280x960

start_weston 1280 900
# Weston starts with a fade from black through white to its desktop, its
# grey pattern. It counts the X pointer's moves from where the pointer
# entered its window, which the X screen, taller than weston's window, lets
# the pointer do once weston has started.
desktop_shown() {
  local hex
  hex=$(convert x:root -crop 1x1+640+450 -depth 8 -format '%[hex:p{0,0}]' info: 2>/dev/null) || return 1
  [ "$((16#${hex:0:2}))" -gt 0 ] && [ "$((16#${hex:0:2}))" -lt 224 ]
}
wait_until 20 desktop_shown || fail "weston shows no desktop"
xdotool mousemove 300 940 mousemove 300 200

# scene_box IMAGE: "LEFT TOP WIDTH HEIGHT" of the box around the scene's
# blue background.
scene_box() {
  convert "$1" -fill black +opaque '#0000FF' -format '%@' info: 2>/dev/null |
    awk -F '[x+]' 'NF == 4 && $1 > 1 { print $3, $4, $1, $2; found = 1 } END { exit !found }'
}

# bar_above IMAGE LEFT TOP WIDTH: the 24 rows above the box are a bar: no
# blue, most of it dark (the desktop behind is a lighter grey) and more
# than one colour (the title and the buttons on it).
bar_above() {
  [ "$3" -ge 24 ] || return 1
  convert "$1" -crop "$4x24+$2+$(($3 - 24))" +repage -depth 8 -format %c histogram:info:- |
    awk '{ sub(":", "", $1); total += $1; split($2, c, "[(),]") }
         c[2] < 80 && c[3] < 80 && c[4] < 80 { dark += $1 }
         $3 == "#0000FF" { blue = 1 }
         END { exit !(total > 0 && !blue && dark * 2 > total && NR > 1) }'
}

# window_at WIDTH HEIGHT: the screen shows the scene at least that large;
# sets left, top, width and height.
window_at() {
  import -window root "$scratch/screen.png" 2>/dev/null || return 1
  read -r left top width height < <(scene_box "$scratch/screen.png") || return 1
  [ "$width" -ge "$1" ] && [ "$height" -ge "$2" ]
}

shows_scene_in() {  # x y width height
  convert "$scratch/screen.png" -crop "$3x$4+$1+$2" +repage "$scratch/scene.png" && shows_scene "$scratch/scene.png"
}

# pointer_entered X Y: the protocol trace shows the pointer entering one of
# the window's surfaces at (X, Y) of that surface. The decorations lie on
# surfaces of their own: the title bar, 24 rows right above the scene, and
# the shadow with the resizing border, 24 pixels wide around the scene and
# the bar.
pointer_entered() {
  grep -q -E "wl_pointer@[0-9]+\.enter\([0-9]+, wl_surface@[0-9]+, $1\.0+, $2\.0+\)" "$scratch/saver.err"
}

# The title bar above the scene, at the window's first size.
WAYLAND_DISPLAY=$display_name WAYLAND_DEBUG=1 start_saver --window
wait_until 20 window_at 800 600 || fail "no scene on the screen"
expect_equal "the first size of the scene" "800x600" "${width}x$height"
bar_above "$scratch/screen.png" "$left" "$top" "$width" || fail "no title bar above the scene at $left,$top"
shows_scene_in "$left" "$top" 800 600 || fail "the box at $left,$top holds no scene"

# Dragging the window's bottom right corner, just outside the scene, makes
# it larger; the scene is laid out anew at the new size. Each step waits
# for the one before it to land: the pointer over the border, the
# compositor's configure in the resizing state (two states where there was
# one).
resize_started() { grep -q -E 'xdg_toplevel@[0-9]+\.configure\([0-9]+, [0-9]+, array\[8\]\)' "$scratch/saver.err"; }
xdotool mousemove $((left + 800 + 4)) $((top + 600 + 4))
wait_until 20 pointer_entered $((24 + 800 + 4)) $((24 + 24 + 600 + 4)) ||
  fail "the pointer is not on the window's border: $(grep -E 'wl_pointer@[0-9]+\.enter' "$scratch/saver.err")"
xdotool mousedown 1
wait_until 20 resize_started || fail "pressing the window's corner begins no resize"
xdotool mousemove $((left + 800 + 104)) $((top + 600 + 24)) mouseup 1
wait_until 20 window_at 890 610 ||
  fail "the scene does not follow the window's new size (the screen shows $(scene_box "$scratch/screen.png"))"
bar_above "$scratch/screen.png" "$left" "$top" "$width" || fail "no title bar above the resized scene"
shows_scene_in "$left" "$top" "$width" "$height" || fail "the resized window holds no scene"
expect_saver_running "--window after the resize"

# The close button, the right-hand one of the bar's three buttons, ends the
# program with exit 0.
xdotool mousemove $((left + width - 16)) $((top - 12))
wait_until 20 pointer_entered $((width - 16)) 12 || fail "the pointer is not on the close button"
xdotool click 1
expect_saver_exit_zero "the close button of --window"

finish "--window under weston: its own title bar, resizing and close button"
