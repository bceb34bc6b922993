#!/bin/bash
# The idle watcher on GNOME's compositor, a headless mutter of its own with
# its own session bus, input through mutter's remote-desktop interface:
# mutter offers no idle protocol, so the watcher takes org.gnome.Mutter.
# IdleMonitor. --idle 2 starts the saver after two idle seconds and again
# after the next idle period once a key ended it; an idle inhibitor of
# GNOME's session manager holds it off; GNOME's lock screen keeps it away
# and ends it; the watcher ends with mutter and leaves no saver behind.
# Headless mutter has no screenshot to read back: the saver is seen here as
# the watcher's child that mutter gives the keyboard, and that runs until
# input ends it.
set -u
. "$(dirname "$0")/lib/live_common.sh"
. "$(dirname "$0")/lib/idle_common.sh"
command -v mutter >/dev/null || skip "mutter is not installed"
unset DISPLAY WAYLAND_DISPLAY
start_session_bus

mutter --headless --wayland --no-x11 --virtual-monitor 640x480 >"$scratch/mutter.log" 2>&1 &
mutter_pid=$!
stop_at_exit "$mutter_pid"
monitor_answers() {
  dbus-send --session --print-reply --dest=org.gnome.Mutter.IdleMonitor /org/gnome/Mutter/IdleMonitor/Core \
    org.gnome.Mutter.IdleMonitor.GetIdletime
}
if ! wait_until 30 monitor_answers; then
  tail -n 5 "$scratch/mutter.log" >&2
  skip "headless mutter did not start here (the end of its log is above)"
fi
socket=$(cd "$XDG_RUNTIME_DIR" && compgen -G 'wayland-*[0-9]' | head -n 1)
[ -n "$socket" ] || { fail "mutter made no Wayland socket"; finish; }
export WAYLAND_DISPLAY=$socket

mkfifo "$scratch/keys"
"$system_python" "$session_service" remote-keys "$scratch/keys" >"$scratch/keys.out" 2>&1 &
stop_at_exit $!
exec 5>"$scratch/keys"
wait_until 20 grep -q ready "$scratch/keys.out" || { fail "no remote-desktop session: $(cat "$scratch/keys.out")"; finish; }
presses=0
keys_done() { [ "$(grep -c done "$scratch/keys.out")" -ge "$presses" ]; }
press_key() {
  echo >&5
  presses=$((presses + 1))
  wait_until 10 keys_done || fail "no remote input: $(cat "$scratch/keys.out")"
}
# mutter gives its seat the remote keyboard on its first key, and the saver
# a keyboard only when its seat has one.
press_key

start_desktop -- --gnome --session-manager
# The saver inherits the protocol log of libwayland, which says when mutter
# gives it the keyboard: a key pressed before that would reach no saver.
WAYLAND_DEBUG=client "$TAZUNEKO" --idle 2 2>"$scratch/watcher.err" &
watcher_pid=$!
stop_at_exit "$watcher_pid"
savers=0
keyboard_entries() { grep -c 'wl_keyboard@[0-9]*\.enter(' "$scratch/watcher.err"; }
saver_has_keyboard() { [ "$(keyboard_entries)" -ge "$savers" ]; }
# expect_saver WHAT: a saver starts and mutter gives it the keyboard; sets
# saver.
expect_saver() {
  saver=
  wait_until 20 has_saver "$watcher_pid" || { fail "$1: no saver started"; return; }
  saver=$(saver_of "$watcher_pid")
  savers=$((savers + 1))
  wait_until 20 saver_has_keyboard || fail "$1: the saver never got the keyboard"
}
expect_saver_ends_on_key() {  # what
  press_key
  wait_until 10 process_ended "$saver" || fail "$1: the key did not end the saver"
}

# The saver starts after two idle seconds and runs until the key.
expect_saver "--idle 2 on mutter"
grep -q 'told by org.gnome.Mutter.IdleMonitor' "$scratch/watcher.err" ||
  fail "the watcher did not use mutter's idle monitor: $(grep -v '^\[' "$scratch/watcher.err")"
expect_saver_ends_on_key "the first saver"
expect_saver "the saver after the next idle period"

# GNOME's session manager holds idle off while an inhibitor asks for it,
# and the saver starts when it lets go while the user is still away.
desktop_call SetInhibited true
expect_saver_ends_on_key "the saver before the inhibitor"
expect_no_saver_for 5 "$watcher_pid" "an idle inhibitor is held"
desktop_call SetInhibited false
expect_saver "once the inhibitor let go"

# GNOME's lock screen: a lock ends the saver, and no saver starts under it.
desktop_call SetLocked true
wait_until 10 process_ended "$saver" || fail "the saver still runs under the lock screen"
press_key
expect_no_saver_for 5 "$watcher_pid" "the session is locked"
desktop_call SetLocked false
press_key
expect_saver "after unlocking"

# mutter going away ends the watcher, and the saver with it.
kill "$mutter_pid"
wait "$mutter_pid" 2>/dev/null
wait_for_exit "$watcher_pid" 10 || fail "the watcher outlived mutter"
wait_until 10 process_ended "$saver" || fail "the saver outlived mutter and its watcher"
[ -z "$(grep -v -e '^\[' -e 'starting the saver' -e 'went away' "$scratch/watcher.err")" ] ||
  fail "the watcher reported: $(grep -v '^\[' "$scratch/watcher.err")"
finish
