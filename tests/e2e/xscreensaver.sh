#!/bin/bash
# Tazuneko as a hack of the real XScreenSaver daemon under Xvfb: the daemon
# runs "tazuneko --root" on its own window, the screen shows the scene, and
# the hack ends promptly on the daemon's SIGTERM, on deactivation and on exit.
set -u
. "$(dirname "$0")/lib/live_common.sh"

command -v xscreensaver >/dev/null || { echo "xscreensaver is not installed" >&2; exit 1; }

# The daemon refuses to run hacks as root: run as root, the test runs it as a
# user of its own, made for this run under a name no other run shares and
# removed at exit with whatever that user still runs.
if [ "$(id -u)" -eq 0 ]; then
  user=tazuneko-xss-$$
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" 2>/dev/null ||
    skip "cannot create the user $user to run the XScreenSaver daemon"
  user_runs_nothing() { ! pgrep -u "$user" >/dev/null; }
  on_cleanup() {
    local left
    left=$(pgrep -u "$user" || true)
    if [ -n "$left" ]; then
      # shellcheck disable=SC2086
      kill $left 2>/dev/null
      wait_until 5 user_runs_nothing
    fi
    userdel "$user" 2>/dev/null || echo "could not remove the user $user" >&2
  }
  run_as_user=(setpriv --reuid="$user" --regid="$user" --init-groups)
else
  user=$(id -un)
  run_as_user=()
fi

# The hack and its settings must be readable by that user, and its runtime
# folder is in the scratch folder too, so that nothing of it stays in /tmp.
home="$scratch/home"
mkdir -p "$home/.config" "$home/runtime"
chmod 700 "$home/runtime"
cp "$TAZUNEKO" "$scratch/tazuneko"
cp "$(dirname "$(readlink -f "$TAZUNEKO")")"/tazuneko-*.so "$scratch/"
cp "$XDG_CONFIG_HOME/Tazuneko.ini" "$home/.config/Tazuneko.ini"
cat >"$home/.xscreensaver" <<XSS
lock: False
splash: False
fade: False
unfade: False
dpmsEnabled: False
mode: one
selected: 0
timeout: 0:30:00
programs: "Tazuneko" $scratch/tazuneko --root \\n\\
XSS
chmod 755 "$scratch"
chown -R "$user" "$home"

start_xvfb 1920x1080

"${run_as_user[@]}" env -i HOME="$home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home/runtime" \
  XDG_CONFIG_HOME="$home/.config" xscreensaver --no-splash --verbose >"$scratch/daemon.log" 2>&1 &
daemon_pid=$!
stop_at_exit "$daemon_pid"
wait_until 10 xscreensaver-command -time || { echo "the XScreenSaver daemon did not start" >&2; cat "$scratch/daemon.log" >&2; exit 1; }

hack_pid() { pgrep -u "$user" -f "^$scratch/tazuneko --root" | head -1; }

# activate: selects the hack and waits until it runs; the checks of the
# screen then wait for it to draw.
hack_started() {
  hack=$(hack_pid)
  [ -n "$hack" ]
}
activate() {
  xscreensaver-command -select 1 >/dev/null 2>&1
  wait_until 10 hack_started || { fail "$1: the daemon did not start the hack"; return 1; }
}

# expect_hack_gone WHAT: the hack ended within 3 seconds of the daemon's
# SIGTERM. The daemon's helper that runs the hacks may take its time before it
# sends that signal on a loaded machine, so the time counts from its log line.
expect_hack_gone() {
  wait_until 15 grep -q "killing pid $hack " "$scratch/daemon.log" ||
    { fail "$1: the daemon did not stop the hack"; return; }
  wait_until 3 process_ended "$hack" ||
    fail "$1: the hack still runs 3 s after the daemon's SIGTERM"
}

if activate "activation"; then
  expect_scene_soon "$scratch/screen.png" "the screen under XScreenSaver" -window root
  xscreensaver-command -deactivate >/dev/null 2>&1
  expect_hack_gone "-deactivate"
fi

if activate "second activation"; then
  expect_scene_soon "$scratch/screen2.png" "the screen after a second activation" -window root
  xscreensaver-command -exit >/dev/null 2>&1
  expect_hack_gone "-exit"
fi
if grep -Ei "tazuneko.*(crashed|signal|exited with status [1-9])" "$scratch/daemon.log" >&2; then
  fail "the daemon saw the hack fail"
fi
if [ "$failures" -gt 0 ]; then
  echo "the end of the daemon's log:" >&2
  tail -n 30 "$scratch/daemon.log" >&2
fi

finish
