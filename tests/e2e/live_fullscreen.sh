#!/bin/bash
# The full-screen saver (/s) under Xvfb with real X input: it covers the
# screen above everything with the scene at 11 frames a second, ends on a key, a button, a pointer
# move of more than 4 pixels, the loss of the focus, a signal or the system
# going to sleep, and always exits 0.
set -u
. "$(dirname "$0")/lib/live_common.sh"

start_xvfb 1024x768
open_test_window 200x150
other_window=$window_id
origin_x=500
origin_y=400

start_full_screen() {
  xdotool mousemove "$origin_x" "$origin_y"
  start_saver /s
  saver_window=$(wait_for_named_window "Screen Saver")
  [ -n "$saver_window" ] || fail "no window titled \"Screen Saver\""
  # Once the scene shows, the saver runs its frame loop and holds its grabs.
  expect_scene_soon "$scratch/start.png" "the full-screen saver at its start" -window root
}

# The window, the picture on it.
start_full_screen
info=$(xwininfo -id "$saver_window")
grep -q "Absolute upper-left X:  0" <<<"$info" && grep -q "Absolute upper-left Y:  0" <<<"$info" ||
  fail "the saver window is not at 0,0"
grep -q "Width: 1024" <<<"$info" && grep -q "Height: 768" <<<"$info" || fail "the saver window does not cover the screen"
grep -q "Override Redirect State: yes" <<<"$info" || fail "the saver window is not override-redirect"
import -window root "$scratch/full.png"
expect_scene "$scratch/full.png" "full screen"
# The test window lies under the saver: none of its black shows.
[ "$(pixel_count "$scratch/full.png" 000000)" -eq 0 ] || fail "the screen shows black: something lies above the saver"
# Every frame of the scene's 90 ms reaches the screen.
expect_frame_rate "full screen on X11" < <("$TAZUNEKO_BUILD_DIR/tests/tazuneko_frame_counter" 5)
kill "$saver_pid"
saver_ends 3

# Pointer moves: offsets from where the pointer stood when the saver started,
# and whether the saver must still run after them.
while read -r dx dy keeps; do
  start_full_screen
  xdotool mousemove "$((origin_x + dx))" "$((origin_y + dy))"
  sleep 0.4
  if [ "$keeps" = keeps ]; then
    expect_saver_running "move by $dx,$dy"
    kill "$saver_pid"
    saver_ends 3
  else
    expect_saver_exit_zero "move by $dx,$dy"
  fi
done <<'MOVES'
4 0 keeps
0 -4 keeps
2 2 keeps
-3 1 keeps
5 0 ends
0 5 ends
-5 0 ends
3 2 ends
-2 -3 ends
MOVES

# Several small moves that add up: the distance counts from the start.
start_full_screen
xdotool mousemove $((origin_x + 3)) "$origin_y"
sleep 0.2
expect_saver_running "a 3-pixel move"
xdotool mousemove $((origin_x + 5)) "$origin_y"
expect_saver_exit_zero "moves adding up to 5 pixels"

# Keys and buttons.
for action in "key a" "key space" "key Shift_L" "click 1" "click 2" "click 3" "click 4"; do
  start_full_screen
  # shellcheck disable=SC2086
  xdotool $action
  expect_saver_exit_zero "xdotool $action"
done

# Another window taking the focus ends it; the saver's own grab does not.
start_full_screen
sleep 0.5
expect_saver_running "after the saver's own focus and grabs"
xdotool windowfocus "$other_window"
expect_saver_exit_zero "focus moved to another window"

# Signals end it through the same destroy path.
for signal in TERM INT HUP; do
  start_full_screen
  kill -s "$signal" "$saver_pid"
  expect_saver_exit_zero "SIG$signal"
  [ -z "$(xdotool search --name '^Screen Saver$' 2>/dev/null)" ] || fail "SIG$signal: the saver window is still there"
done

# The system going to sleep: a stand-in for logind on a private bus.
if command -v dbus-daemon >/dev/null && /usr/bin/python3 -c 'import dbus' 2>/dev/null; then
  dbus-daemon --session --nofork --print-address=3 3>"$scratch/bus" 2>/dev/null &
  stop_at_exit $!
  wait_until 5 test -s "$scratch/bus"
  bus=$(head -1 "$scratch/bus")
  mkfifo "$scratch/logind"
  cat >"$scratch/logind.py" <<'PY'
import sys, time, dbus, dbus.lowlevel
bus = dbus.bus.BusConnection(sys.argv[1])
bus.request_name('org.freedesktop.login1')
print('ready', flush=True)
sys.stdin.readline()
# The signal goes out once the saver has asked the bus for it.
stats = dbus.Interface(bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus'),
                       'org.freedesktop.DBus.Debug.Stats')
while not any("member='PrepareForSleep'" in rule for rules in stats.GetAllMatchRules().values() for rule in rules):
    time.sleep(0.05)
signal = dbus.lowlevel.SignalMessage('/org/freedesktop/login1', 'org.freedesktop.login1.Manager', 'PrepareForSleep')
signal.append(True, signature='b')
bus.send_message(signal)
bus.flush()
sys.stdin.readline()
PY
  /usr/bin/python3 "$scratch/logind.py" "$bus" <"$scratch/logind" >"$scratch/logind.out" &
  stop_at_exit $!
  exec 7>"$scratch/logind"
  wait_until 5 grep -q ready "$scratch/logind.out"
  export DBUS_SYSTEM_BUS_ADDRESS=$bus
  start_full_screen
  sleep 0.5
  expect_saver_running "before the sleep signal"
  echo sleep >&7
  expect_saver_exit_zero "PrepareForSleep"
  exec 7>&-
  unset DBUS_SYSTEM_BUS_ADDRESS
else
  fail "dbus-daemon or python3-dbus is missing: cannot test the sleep signal"
fi

finish
