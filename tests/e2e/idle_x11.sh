#!/bin/bash
# The idle watcher on an X server of its own (Xvfb, the MIT-SCREEN-SAVER
# extension's idle time) with a session bus of its own: --idle 2 shows the
# scene after two idle seconds, a key ends the saver and the watcher waits
# for the next idle period; an inhibitor on the bus holds it off; GNOME's
# and KDE's lock screens keep it away and end it when they lock; the
# watcher leaves no saver behind however it ends, and a saver that fails
# does not take it down; hung buses do not stop it; one watcher runs per
# session; and a running XScreenSaver daemon is left to run the saver.
set -u
. "$(dirname "$0")/lib/live_common.sh"
. "$(dirname "$0")/lib/idle_common.sh"
start_xvfb 640x480
start_session_bus

# start_watcher ARGS...: sets watcher_pid; stderr in $scratch/watcher.err.
start_watcher() {
  : >"$scratch/watcher.err"
  "$TAZUNEKO" --idle 2 "$@" 2>>"$scratch/watcher.err" &
  watcher_pid=$!
  stop_at_exit "$watcher_pid"
}

expect_scene_after_idle() {  # what
  wait_until 20 has_saver "$watcher_pid" || { fail "$1: no saver started"; return; }
  expect_scene_soon "$scratch/scene.png" "$1" -window root
}

# A key ends the saver; the watcher stays and shows it again after the
# next two idle seconds.
end_saver_by_key() {  # what
  local saver
  saver=$(saver_of "$watcher_pid")
  xdotool key a
  wait_until 10 process_ended "$saver" || fail "$1: the saver does not end on a key"
}

start_watcher
expect_scene_after_idle "--idle 2"
grep -q 'told by MIT-SCREEN-SAVER' "$scratch/watcher.err" || fail "the watcher did not name its idle source"

# One watcher per session.
"$TAZUNEKO" --idle 2 2>"$scratch/second.err"
expect_equal "the second watcher's exit code" 1 $?
grep -q "an idle watcher already runs in this session (PID $watcher_pid)" "$scratch/second.err" ||
  fail "the second watcher says: $(cat "$scratch/second.err")"

end_saver_by_key "the first saver"
kill -0 "$watcher_pid" 2>/dev/null || fail "the watcher ended with its saver"
expect_scene_after_idle "the saver after the next idle period"

# A program that asks org.freedesktop.ScreenSaver to hold idle off (the
# watcher serves it where no desktop does) keeps the saver away until it
# lets go, or leaves the bus, while the user is still away.
"$system_python" "$session_service" hold-inhibit >"$scratch/holder.out" 2>&1 &
holder_pid=$!
stop_at_exit "$holder_pid"
wait_until 20 grep -q holding "$scratch/holder.out" || fail "the inhibitor was not taken: $(cat "$scratch/holder.out")"
end_saver_by_key "the saver before the inhibitor"
expect_no_saver_for 5 "$watcher_pid" "an inhibitor is held"
kill "$holder_pid"
wait "$holder_pid" 2>/dev/null
wait_until 10 has_saver "$watcher_pid" || fail "no saver once the inhibitor was let go"

# SIGTERM ends the watcher and its saver with it.
saver=$(saver_of "$watcher_pid")
kill "$watcher_pid"
wait_for_exit "$watcher_pid" 10 || fail "the watcher does not end on SIGTERM"
expect_equal "the watcher's exit code after SIGTERM" 0 "${exit_code:-}"
process_ended "$saver" || fail "SIGTERM to the watcher left its saver running"

# A saver that fails (here: told to use Wayland, where there is none) is
# reported once, is not started over and over in the same idle period, and
# leaves the watcher running.
start_watcher --wayland
saver_failures() { grep -c 'the saver ended with exit code 1' "$scratch/watcher.err"; }
saver_failed() { [ "$(saver_failures)" -ge 1 ]; }
wait_until 20 saver_failed || fail "the failing saver was not reported: $(cat "$scratch/watcher.err")"
expect_no_saver_for 4 "$watcher_pid" "the idle period whose saver failed"
expect_equal "reports of the failing saver in one idle period" 1 "$(saver_failures)"
kill -0 "$watcher_pid" 2>/dev/null || fail "a failing saver took the watcher down"
kill "$watcher_pid"
wait_for_exit "$watcher_pid" 10 || fail "the watcher does not end on SIGTERM"

# The lock screens of GNOME and KDE as the test desktop serves them: no
# saver while locked, and a lock that begins while it shows ends it.
start_desktop -- --gnome --kde
for screen in gnome kde; do
  start_watcher
  desktop_call SetLocked true
  expect_no_saver_for 5 "$watcher_pid" "$screen: the session is locked"
  desktop_call SetLocked false
  xdotool key a
  expect_scene_after_idle "$screen: the saver after unlocking"
  saver=$(saver_of "$watcher_pid")
  desktop_call SetLocked true
  wait_until 10 process_ended "$saver" || fail "$screen: the saver still runs under the lock screen"
  desktop_call SetLocked false
  # SIGKILL leaves the watcher no time to end anything: the saver ends with
  # it all the same.
  xdotool key a
  wait_until 20 has_saver "$watcher_pid" || fail "$screen: no saver before SIGKILL"
  saver=$(saver_of "$watcher_pid")
  kill -KILL "$watcher_pid"
  wait "$watcher_pid" 2>/dev/null
  wait_until 10 process_ended "$saver" || fail "$screen: the saver outlived the killed watcher"
  # Only one of the two lock screens is served at a time from here on.
  kill "$desktop_pid"
  wait "$desktop_pid" 2>/dev/null
  start_desktop -- --kde
done
kill "$desktop_pid"
wait "$desktop_pid" 2>/dev/null

# On KDE the inhibitors programs ask org.freedesktop.ScreenSaver for are
# kept by its power policy agent: they hold the saver off too.
start_desktop -- --kde --power-policy
start_watcher
expect_scene_after_idle "KDE: the saver before the inhibitor"
desktop_call SetInhibited true
end_saver_by_key "KDE: the saver before the inhibitor"
expect_no_saver_for 5 "$watcher_pid" "KDE: an inhibitor is held"
desktop_call SetInhibited false
wait_until 10 has_saver "$watcher_pid" || fail "KDE: no saver once the inhibitor was let go"
kill "$watcher_pid"
wait_for_exit "$watcher_pid" 10 || fail "KDE: the watcher does not end on SIGTERM"
kill "$desktop_pid"
wait "$desktop_pid" 2>/dev/null

# Buses that accept and never answer hold the watcher back for a moment
# only: it runs on without them.
"$system_python" "$session_service" silent "$scratch/silent_bus" >"$scratch/silent.out" 2>&1 &
stop_at_exit $!
wait_until 10 grep -q ready "$scratch/silent.out" || fail "the silent bus did not start"
DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/silent_bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$scratch/silent_bus \
  start_watcher
xdotool key a
expect_scene_after_idle "the saver over hung buses"
kill "$watcher_pid"
wait_for_exit "$watcher_pid" 10 || fail "the watcher over hung buses does not end on SIGTERM"

# Where XScreenSaver runs, it runs the savers; the watcher says so.
if command -v xscreensaver >/dev/null; then
  mkdir -p "$scratch/home"
  printf 'lock: False\nsplash: False\nmode: off\n' >"$scratch/home/.xscreensaver"
  # A watcher that was there first, held off by an inhibitor until the
  # daemon runs.
  xdotool key a
  "$TAZUNEKO" --idle 10 2>"$scratch/early.err" &
  early_watcher=$!
  stop_at_exit "$early_watcher"
  wait_until 10 grep -q "starting the saver after" "$scratch/early.err" || fail "the early watcher did not start"
  "$system_python" "$session_service" hold-inhibit >"$scratch/early_holder.out" 2>&1 &
  early_holder=$!
  stop_at_exit "$early_holder"
  wait_until 20 grep -q holding "$scratch/early_holder.out" || fail "the inhibitor was not taken"
  HOME="$scratch/home" xscreensaver --no-splash >"$scratch/xscreensaver.log" 2>&1 &
  xscreensaver_pid=$!
  stop_at_exit "$xscreensaver_pid"
  wait_until 20 xscreensaver-command -time || fail "the XScreenSaver daemon did not start"
  # It gives way at its next idle period, starting no saver.
  kill "$early_holder"
  wait "$early_holder" 2>/dev/null
  if wait_until 20 process_ended "$early_watcher"; then
    wait "$early_watcher"
    expect_equal "the exit code of a watcher XScreenSaver came after" 1 $?
    expect_equal "the word of a watcher XScreenSaver came after" \
      "tazuneko: XScreenSaver is running: add Tazuneko to its programs instead" "$(tail -n 1 "$scratch/early.err")"
  else
    fail "the watcher runs on beside XScreenSaver"
  fi
  "$TAZUNEKO" --idle 2 2>"$scratch/refused.err"
  expect_equal "the watcher's exit code beside XScreenSaver" 1 $?
  expect_equal "the watcher's word beside XScreenSaver" \
    "tazuneko: XScreenSaver is running: add Tazuneko to its programs instead" "$(cat "$scratch/refused.err")"
  kill "$xscreensaver_pid"
  wait "$xscreensaver_pid" 2>/dev/null
fi
finish
