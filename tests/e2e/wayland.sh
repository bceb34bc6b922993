#!/bin/bash
# The saver on a Wayland compositor of its own, a headless sway with no X
# server beside it: /s covers the output with the scene at 11 frames a
# second and ends on a key, a
# button, the wheel and a pointer move of more than 4 pixels, and when the
# compositor goes away, always with exit 0; a second output gets a scene of
# its own; --window shows the scene in a toplevel and follows its size; the
# dialog opens and Return writes the settings file; swayidle and swaylock
# run the saver and lock after it. Keys come from one virtual keyboard that
# lives for the whole script.
set -u
. "$(dirname "$0")/lib/live_common.sh"
pointer_helper="$TAZUNEKO_BUILD_DIR/tests/tazuneko_wayland_pointer"
[ -x "$pointer_helper" ] || skip "$pointer_helper is not built"
. "$(dirname "$0")/lib/wayland_common.sh"
cp "$pointer_helper" "$scratch/pointer"
start_sway 640x480

# The compositor has no input devices of its own: a virtual pointer gives
# its seat a pointer, which its cursor commands then move and press.
user_command
"${user_command[@]}" "$scratch/pointer" >"$scratch/pointer.out" 2>&1 &
stop_at_exit $!
wait_until 10 grep -q ready "$scratch/pointer.out" || { fail "the virtual pointer did not start"; finish; }
# Nor a keyboard: one virtual keyboard serves the whole script, there before
# any saver or dialog starts, as a real one is.
start_keyboard

shows_scene_now() {  # file [output]
  screenshot "$@" && shows_scene "$scratch/$1"
}

expect_scene_on() {  # file what [output]
  local file=$1 what=$2
  shift 2
  wait_until 20 shows_scene_now "$file" "$@"
  expect_scene "$scratch/$file" "$what"
}

start_wayland_saver() {  # [NAME=VALUE...] arguments...: the saver as the user, with these settings
  local settings=()
  while [[ ${1:-} == [A-Z_]*=* ]]; do
    settings+=("$1")
    shift
  done
  user_command
  "${user_command[@]}" "${settings[@]}" "$scratch/tazuneko" "$@" 2>"$scratch/saver.err" &
  saver_pid=$!
  stop_at_exit "$saver_pid"
}

stop_saver() {
  kill "$saver_pid" 2>/dev/null
  saver_ends 3 || fail "the saver does not end on SIGTERM"
}

# Full screen: the scene on the output, no cursor over it (the cursor's
# image has black in it, which the scene never draws), and no output of the
# saver on stderr. The first frame can show before the saver has handled
# the pointer's arrival and hidden the cursor, so the check waits for the
# cursor to go.
sway_command seat seat0 cursor set 320 240
start_wayland_saver /s
scene_without_cursor() { shows_scene_now full.png && [ "$(pixel_count "$scratch/full.png" 000000)" -eq 0 ]; }
wait_until 20 scene_without_cursor || fail "the screen shows black: the cursor shows over the saver"
expect_scene "$scratch/full.png" "/s on Wayland"
[ ! -s "$scratch/saver.err" ] || fail "/s wrote to stderr: $(cat "$scratch/saver.err")"

# A second output gets a scene of its own, at its own size.
sway_command create_output
sway_command output HEADLESS-2 resolution 320x240 position 640 0
expect_scene_on second.png "the output made while the saver runs" HEADLESS-2
[ "$(identify -format %wx%h "$scratch/second.png" 2>/dev/null)" = 320x240 ] ||
  fail "the second output's screenshot is not 320x240"
# Its border run lies along its own edges: there are white strokes in the
# last 24 rows of the 240-row output, which a 480-row scene would leave blue.
convert "$scratch/second.png" -crop 320x24+0+216 +repage "$scratch/second-bottom.png"
[ "$(pixel_count "$scratch/second-bottom.png" FFFFFF)" -gt 0 ] ||
  fail "the second output shows no tiles along its bottom edge"
expect_scene_on first-again.png "the first output beside the second" HEADLESS-1
# Turning it off takes its output away; the rest runs on the first output
# alone.
sway_command output HEADLESS-2 disable
sleep 0.5
expect_saver_running "the saver after an output went away"
stop_saver

# On an output of scale 2 the scene runs at the output's logical size and
# reaches it in buffers of the output's own pixels, marked as of scale 2.
sway_command output HEADLESS-1 scale 2
start_wayland_saver WAYLAND_DEBUG=1 /s
expect_scene_on scale2.png "/s on an output of scale 2"
stop_saver
grep -q 'zwlr_layer_surface_v1@[0-9]*\.configure([0-9]*, 320, 240)' "$scratch/saver.err" ||
  fail "the surface on the output of scale 2 is not configured at 320x240"
grep -q 'create_buffer(new id wl_buffer@[0-9]*, 0, 640, 480, 2560, 1)' "$scratch/saver.err" ||
  fail "no 640x480 buffer on the output of scale 2"
grep -q 'set_buffer_scale(2)' "$scratch/saver.err" || fail "the buffers are not marked as of scale 2"
sway_command output HEADLESS-1 scale 1

# --scale 3 on the 640x480 output: the scene is 213x160, enlarged to 639x480,
# and the one column left over at the right takes the background colour.
start_wayland_saver /s --scale 3
expect_scene_on scale3.png "/s at --scale 3"
stop_saver
convert "$scratch/scale3.png" -crop 1x480+639+0 +repage "$scratch/scale3-margin.png"
[ "$(pixel_count "$scratch/scale3-margin.png" 0000FF)" -eq 480 ] ||
  fail "the column left over at --scale 3 is not in the background colour"

# Every frame of the scene's 90 ms reaches the compositor: the saver's own
# protocol trace times the commits of its first surface (there may be one
# on each output).
commit_times() {  # prints the times of the commits of the first surface in the trace, in ms
  awk -F'[][]' 'match($0, /-> wl_surface@[0-9]+\.commit\(\)/) {
      surface = substr($0, RSTART, RLENGTH); if (first == "") first = surface
      if (surface == first) print $2 }' "$scratch/saver.err"
}
start_wayland_saver WAYLAND_DEBUG=1 /s
expect_scene_on rate.png "/s on Wayland before its frames are counted"
shown=$(commit_times | wc -l)
sleep 5
expect_frame_rate "full screen on Wayland" < <(commit_times | tail -n +"$shown")
stop_saver

# Pointer moves: 4 pixels leave it running, one more ends it.
sway_command seat seat0 cursor set 320 240
start_wayland_saver /s
expect_scene_on move.png "/s before the pointer moves"
sway_command seat seat0 cursor move 4 0
sleep 1
expect_saver_running "a pointer move of 4 pixels"
sway_command seat seat0 cursor move 1 0
expect_saver_exit_zero "a pointer move of 5 pixels"

# A key, a button and the wheel end it.
for input in key button wheel; do
  start_wayland_saver /s
  expect_scene_on "$input.png" "/s before the $input"
  case $input in
    # The saver bound the keyboard when it started, and the compositor gave
    # its surface the keyboard focus when it mapped it, before it showed.
    key) type_key a ;;
    button) sway_command seat seat0 cursor press button1 && sway_command seat seat0 cursor release button1 ;;
    wheel) sway_command seat seat0 cursor press button5 ;;
  esac
  expect_saver_exit_zero "the $input"
done

# --window: a toplevel titled "Tazuneko" with the scene, which follows the
# window's new size, under sway's own title bar (sway offers to draw the
# decorations, so the window draws none: its border is not "csd").
# window_rect: "X,Y WIDTHxHEIGHT BORDER" of the window's content.
window_rect() {
  as_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("app_id") == "tazuneko" and node.get("name") == "Tazuneko":
        r = node["rect"]
        print("%d,%d %dx%d %s" % (r["x"], r["y"], r["width"], r["height"], node["border"]))
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)'
}
sway_command focus output HEADLESS-1
start_wayland_saver --window
wait_until 20 window_rect || fail "no toplevel titled Tazuneko"
# The desktop finds the window's icon through its app id, which must be the
# name of the installed desktop entry, whose icon the build makes.
window_app_id=$(as_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == "Tazuneko" and node.get("app_id") is not None:
        print(node["app_id"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))')
desktop_entry=$(basename "$(compgen -G "$TAZUNEKO_SOURCE_DIR/resources/desktop/*.desktop")" .desktop)
expect_equal "the app id of --window against the desktop entry's name" "$desktop_entry" "$window_app_id"
entry_icon=$(sed -n 's/^Icon=//p' "$TAZUNEKO_SOURCE_DIR/resources/desktop/$desktop_entry.desktop")
[ -s "$TAZUNEKO_BUILD_DIR/icons/hicolor/48x48/apps/$entry_icon.png" ] ||
  fail "the desktop entry's icon $entry_icon is not among the icons the build makes"
expect_scene_on window.png "--window on Wayland"
sway_command '[app_id=tazuneko] floating enable, resize set 300 200, move position 100 100'
# The cursor, which shows over a window, stays out of the screenshots.
sway_command seat seat0 cursor set 630 470
window_follows() {
  local x y width height border
  read -r x y width height border <<<"$(window_rect | tr ',x' '  ')"
  # The 300x200 given to the window holds sway's title bar above its content.
  [ "$border" = normal ] && [ "$x" = 100 ] && [ "$width" = 300 ] && [ "$((y + height))" = 300 ] || return 1
  screenshot resized.png &&
    convert "$scratch/resized.png" -crop "${width}x$height+$x+$y" +repage "$scratch/window.png" &&
    shows_scene "$scratch/window.png" || return 1
  # The border run along the window's right and bottom edges, corners left
  # out: a scene of the old, larger size would show its inside there, with
  # a few strokes of flying tiles at most. A row of border tiles has well
  # over a thousand white pixels in either strip.
  convert "$scratch/window.png" -crop "24x$((height - 48))+$((width - 24))+24" +repage "$scratch/right.png"
  convert "$scratch/window.png" -crop "$((width - 48))x24+24+$((height - 24))" +repage "$scratch/bottom.png"
  [ "$(pixel_count "$scratch/right.png" FFFFFF)" -gt 500 ] && [ "$(pixel_count "$scratch/bottom.png" FFFFFF)" -gt 500 ]
}
wait_until 20 window_follows || fail "the scene does not follow the window to 300x200 (window at $(window_rect))"
expect_saver_running "--window after the resize"
stop_saver

# The dialog: a fixed-size, floating window on Wayland; Return is OK, which
# writes the settings file and exits 2.
cp "$XDG_CONFIG_HOME/Tazuneko.ini" "$scratch/blue.ini"
rm -f "$XDG_CONFIG_HOME/Tazuneko.ini"
user_command
"${user_command[@]}" "$scratch/tazuneko" 2>"$scratch/dialog.err" &
dialog_pid=$!
stop_at_exit "$dialog_pid"
dialog_shown() { as_user swaymsg -t get_tree | grep -q '"type": "floating_con"'; }
wait_until 20 dialog_shown || fail "the dialog does not show as a floating window"
# One Return, typed once the compositor has given the dialog the keyboard
# focus.
wait_until 20 has_keyboard_focus "$dialog_pid" || fail "the dialog does not get the keyboard focus"
type_key Return || fail "the compositor does not take the Return"
if wait_for_exit "$dialog_pid" 10; then
  expect_equal "the dialog's exit code" 2 "$exit_code"
else
  fail "the dialog does not end on Return"
fi
[ -s "$XDG_CONFIG_HOME/Tazuneko.ini" ] || fail "Return in the dialog wrote no settings file"
cp "$scratch/blue.ini" "$XDG_CONFIG_HOME/Tazuneko.ini"

# The full-screen saver once more, on the output back at scale 1, ended as
# before the swayidle recipe runs one of its own.
start_wayland_saver /s
expect_scene_on last.png "/s before the swayidle recipe"
stop_saver

# The documents' recipe that locks: swayidle starts the saver once the
# session is idle, and the key that ends it brings up swaylock at once, here
# in a green that nothing else shows.
user_command
"${user_command[@]}" swayidle -w timeout 1 \
  "pgrep -xu \"\$(id -u)\" swaylock >/dev/null || { $scratch/tazuneko /s; swaylock -f -c 00ff00; }" \
  >"$scratch/swayidle.log" 2>&1 &
idle_pid=$!
stop_at_exit "$idle_pid"
expect_scene_on idle.png "the saver that swayidle starts"
type_key a
locked() { screenshot lock.png && [ "$(pixel_count "$scratch/lock.png" 00FF00)" -eq $((640 * 480)) ]; }
wait_until 10 locked || fail "swaylock does not lock the screen once the saver ends"
kill "$idle_pid"

# The compositor going away ends the saver with exit 0; swaylock, started by
# swayidle, ends with it.
start_wayland_saver /s
sleep 1
expect_saver_running "/s under the lock"
kill "$sway_pid"
wait "$sway_pid" 2>/dev/null
sway_pid=
expect_saver_exit_zero "the compositor going away"

finish "the saver runs on Wayland"
