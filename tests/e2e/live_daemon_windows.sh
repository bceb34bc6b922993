#!/bin/bash
# The daemon conventions under Xvfb: --root draws on $XSCREENSAVER_WINDOW
# (hex or decimal) or on the root window, --window-id wins over --root, the
# scene starts anew at a new size when the window is resized, a window
# destroyed under the saver ends it with exit 0, and --window opens a window
# of its own titled "Tazuneko".
set -u
. "$(dirname "$0")/lib/live_common.sh"

start_xvfb 1024x768

# $XSCREENSAVER_WINDOW in the forms the daemons write: XScreenSaver's
# upper-case hex and xsecurelock's decimal; one and two dashes.
for form in hex decimal; do
  for option in --root -root; do
    open_test_window 320x240
    if [ "$form" = hex ]; then named=$(printf '0x%X' "$window_id"); else named=$window_id; fi
    XSCREENSAVER_WINDOW=$named start_saver "$option"
    expect_scene_soon "$scratch/target.png" "$option with XSCREENSAVER_WINDOW=$named" -window root -crop 320x240+0+0
    # Resized, the window shows a scene of its new size, background included.
    xdotool windowsize "$window_id" 640 480
    expect_scene_soon "$scratch/resized.png" "$option after the resize to 640x480" -window root -crop 640x480+0+0
    convert "$scratch/resized.png" -crop 296x216+320+240 "$scratch/new-part.png"
    [ "$(pixel_count "$scratch/new-part.png" 000000)" -eq 0 ] || fail "$option: the grown part of the window is not drawn"
    # The daemon destroys its window under the saver.
    kill "$window_pid"
    expect_saver_exit_zero "$option when its window is destroyed"
  done
done

# --window-id wins over --root and its $XSCREENSAVER_WINDOW.
open_test_window 300x200
decoy=$window_id
decoy_pid=$window_pid
xdotool windowmove "$decoy" 600 500
open_test_window 300x200
XSCREENSAVER_WINDOW=$decoy start_saver --root --window-id "$(printf '0x%x' "$window_id")"
expect_scene_soon "$scratch/chosen.png" "--window-id" -window root -crop 300x200+0+0
import -window root -crop 300x200+600+500 "$scratch/decoy.png"
[ "$(pixel_count "$scratch/decoy.png" 000000)" -eq 60000 ] || fail "--window-id: the saver drew on \$XSCREENSAVER_WINDOW too"
kill -s INT "$saver_pid"
expect_saver_exit_zero "SIGINT with --window-id"
kill "$window_pid" "$decoy_pid"

# --root without $XSCREENSAVER_WINDOW: the root window.
start_saver --root
expect_scene_soon "$scratch/root.png" "--root on the root window" -window root
kill "$saver_pid"
expect_saver_exit_zero "SIGTERM with --root"

# --window: an ordinary window of its own, resizable.
start_saver --window
own=$(wait_for_named_window Tazuneko)
if [ -z "$own" ]; then
  fail "--window: no window titled \"Tazuneko\""
else
  sleep 0.5
  xdotool windowsize "$own" 500 350
  sleep 0.7
  grep -q "Width: 500" <<<"$(xwininfo -id "$own")" || fail "--window: the window was not resized"
  expect_scene_soon "$scratch/own.png" "--window at 500x350" -window "$own"
  convert "$scratch/own.png" -crop 100x50+400+300 "$scratch/own-corner.png"
  [ "$(pixel_count "$scratch/own-corner.png" 000000)" -eq 0 ] || fail "--window: the grown part is not drawn"
fi
kill -s HUP "$saver_pid"
expect_saver_exit_zero "SIGHUP with --window"

finish
