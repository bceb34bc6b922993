#!/bin/bash
# The full-screen saver (/s) under Xvfb with a system bus that accepts
# connections and never answers: the saver shows its window at once, as if
# there were no bus, and still ends on SIGTERM with exit 0.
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

finish
