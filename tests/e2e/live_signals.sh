#!/bin/bash
# Ending the live saver whatever the X server does: in every live mode,
# SIGTERM, SIGINT and SIGHUP end it with exit 0 within one second while its
# server is stopped (SIGSTOP) and answers nothing, and on a Wayland socket
# that accepts and never answers. And a saver started with
# standard input, output and error closed runs and ends as usual.
set -u
. "$(dirname "$0")/lib/live_common.sh"

start_xvfb 640x480

# ended_within_a_second: the saver ended within a second; sets saver_rc.
ended_within_a_second() {
  local deadline=$((${EPOCHREALTIME/./} + 1000000))
  while kill -0 "$saver_pid" 2>/dev/null; do
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  saver_rc=0
  wait "$saver_pid" || saver_rc=$?
}

#   mode | signal (the window of the mode is appended where it takes one)
cases=(
  "/s|TERM"
  "--window|INT"
  "--root|HUP"
  "--window-id|TERM"
  "/p|INT"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r mode signal <<<"$entry"
  arguments=("$mode")
  if [ "$mode" = --window-id ] || [ "$mode" = /p ]; then
    open_test_window 320x240
    arguments+=("$window_id")
  fi
  start_saver "${arguments[@]}"
  expect_scene_soon "$scratch/running.png" "$mode before the server stops" -window root -crop 64x64+0+0
  kill -STOP "$xvfb_pid"
  # The saver runs into the stopped server within a frame or two.
  sleep 0.5
  kill -s "$signal" "$saver_pid"
  if ended_within_a_second; then
    [ "$saver_rc" -eq 0 ] || fail "$mode: SIG$signal with the server stopped gave exit $saver_rc, not 0"
  else
    fail "$mode: the saver still runs a second after SIG$signal with the server stopped"
  fi
  kill -CONT "$xvfb_pid"
  if kill -0 "$saver_pid" 2>/dev/null; then
    expect_saver_exit_zero "$mode once the server runs again"
  fi
  if [ -n "${window_pid:-}" ]; then
    kill "$window_pid" 2>/dev/null
    wait "$window_pid" 2>/dev/null
    window_pid=
  fi
done

# A Wayland socket that accepts and never answers: the saver waits in its
# first round trip, and SIGTERM must end it there all the same.
python3 - "$scratch/hung-wayland" "$scratch/accepted" <<'SERVER' &
import os, socket, sys
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(sys.argv[1])
listener.listen(4)
held = []
while True:
    connection, _ = listener.accept()
    held.append(connection)
    with open(sys.argv[2], "a") as accepted:
        accepted.write("accepted\n")
SERVER
hung_server=$!
stop_at_exit "$hung_server"
wait_until 20 test -S "$scratch/hung-wayland" || fail "the hung Wayland socket did not appear"
WAYLAND_DISPLAY=$scratch/hung-wayland start_saver /s
wait_until 20 test -s "$scratch/accepted" || fail "the saver never connected to the hung Wayland socket"
# Whatever the saver does after connecting, it only waits from here on.
sleep 0.5
kill -TERM "$saver_pid"
if ended_within_a_second; then
  [ "$saver_rc" -eq 0 ] || fail "/s on a hung Wayland socket: SIGTERM gave exit $saver_rc, not 0"
else
  fail "/s on a hung Wayland socket still runs a second after SIGTERM"
  kill -KILL "$saver_pid" 2>/dev/null
fi
kill "$hung_server"
wait "$hung_server" 2>/dev/null

# Closed standard streams: the saver must not take them for its files or
# its connection, where a stray message would land.
"$TAZUNEKO" --window <&- >&- 2>&- &
saver_pid=$!
stop_at_exit "$saver_pid"
expect_scene_soon "$scratch/closed.png" "--window with its standard streams closed" -window root -crop 64x64+0+0
for stream in 0 1 2; do
  expect_equal "standard stream $stream of a saver started without it" /dev/null "$(readlink "/proc/$saver_pid/fd/$stream")"
done
sleep 2
expect_saver_running "--window with its standard streams closed"
kill -TERM "$saver_pid"
expect_saver_exit_zero "SIGTERM to --window with its standard streams closed"

finish "live signals: all checks passed"
