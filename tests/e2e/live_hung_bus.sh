#!/bin/bash
# The full-screen saver (/s) with a system bus that accepts connections and
# never answers, under Xvfb and under a headless sway: the saver shows at
# once, as if there were no bus, and still ends on SIGTERM with exit 0.
set -u
. "$(dirname "$0")/lib/live_common.sh"

start_xvfb 640x480

# The hung bus: a listening socket whose connections are accepted and then
# left unanswered for as long as the test runs.
cat >"$scratch/silent_bus.py" <<'PY'
import socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(8)
print("ready", flush=True)
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)
    print("accepted", flush=True)
PY
python3 "$scratch/silent_bus.py" "$scratch/system_bus" >"$scratch/silent_bus.out" &
stop_at_exit $!
wait_until 10 grep -q ready "$scratch/silent_bus.out" || fail "the silent bus did not start"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$scratch/system_bus

start_saver /s
saver_window=$(wait_for_named_window "Screen Saver")
if [ -n "$saver_window" ]; then
  expect_scene_soon "$scratch/start.png" "the saver over a hung system bus" -window root
else
  fail "no saver window while the system bus hangs"
fi
# The saver did ask the bus.
grep -q accepted "$scratch/silent_bus.out" || fail "the saver never connected to the system bus"
kill -TERM "$saver_pid"
expect_saver_exit_zero "SIGTERM over a hung system bus"

# The same on Wayland, where sway can run here: the scene shows on the
# output and SIGTERM ends the saver.
for tool in sway swaymsg grim wtype swayidle swaylock; do
  command -v "$tool" >/dev/null || { finish "sway is not installed: only X11 was tried"; exit 0; }
done
. "$(dirname "$0")/lib/wayland_common.sh"
start_sway 640x480
user_command
"${user_command[@]}" DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" "$scratch/tazuneko" /s 2>"$scratch/saver.err" &
saver_pid=$!
stop_at_exit "$saver_pid"
shows_scene_on_output() { screenshot wayland.png && shows_scene "$scratch/wayland.png"; }
wait_until 20 shows_scene_on_output || fail "no scene on Wayland while the system bus hangs: $(cat "$scratch/saver.err")"
kill -TERM "$saver_pid"
if saver_ends 3; then
  [ "$saver_rc" -eq 0 ] || fail "SIGTERM on Wayland over a hung system bus: exit code $saver_rc, expected 0"
else
  # A saver stuck on the bus with its end signals blocked yields only to SIGKILL.
  fail "SIGTERM on Wayland over a hung system bus: the saver still runs"
  kill -KILL "$saver_pid" 2>/dev/null
  wait "$saver_pid" 2>/dev/null
fi

finish
