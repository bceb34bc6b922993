# shellcheck shell=bash
# Shared pieces of the idle watcher's end-to-end tests: a session bus of the
# test's own, the test desktop's bus services (session_service.py), and the
# saver the watcher runs as its child. Needs common.sh and a scratch folder.
session_service="$(dirname "${BASH_SOURCE[0]}")/session_service.py"
# The bus bindings are Debian's, for Debian's own Python.
system_python=/usr/bin/python3
"$system_python" -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus and python3-gi are needed for the test desktop"
command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"

# The system bus of the machine is not the test's: its logind knows nothing
# of the test's session.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$scratch/no-system-bus"

# start_session_bus [RUN-AS...]: a session bus of the test's own on a socket
# in the scratch folder; sets DBUS_SESSION_BUS_ADDRESS and bus_pid.
start_session_bus() {
  "$@" dbus-daemon --session --nofork --nopidfile --address="unix:path=$scratch/bus" \
    --print-address=1 >"$scratch/bus.address" 2>"$scratch/bus.log" &
  bus_pid=$!
  stop_at_exit "$bus_pid"
  wait_until 20 test -s "$scratch/bus.address" || { cat "$scratch/bus.log" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/bus"
}

# start_desktop [RUN-AS...] -- SERVICE-OPTION...: the test desktop's
# services, run through RUN-AS (such as the words that run a command as
# another user); sets desktop_pid. desktop_call goes the same way.
desktop_run_as=()
start_desktop() {
  desktop_run_as=()
  while [ "$1" != -- ]; do
    desktop_run_as+=("$1")
    shift
  done
  shift
  # Emptied here, not by the redirection, which the background child makes
  # only when it runs: the wait below must not read the last desktop's word.
  : >"$scratch/desktop.out"
  "${desktop_run_as[@]}" "$system_python" "$session_service" serve "$@" >>"$scratch/desktop.out" 2>&1 &
  desktop_pid=$!
  stop_at_exit "$desktop_pid"
  wait_until 20 grep -q ready "$scratch/desktop.out" || { cat "$scratch/desktop.out" >&2; exit 1; }
}

# desktop_call METHOD BOOLEAN: SetLocked or SetInhibited.
desktop_call() {
  "${desktop_run_as[@]}" dbus-send --session --print-reply --dest=org.tazuneko.TestDesktop / \
    "org.tazuneko.TestDesktop.$1" "boolean:$2" >/dev/null
}

# saver_of WATCHER: the PID of the saver the watcher runs, if any: its
# child named tazuneko (a lock command is a child too).
saver_of() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    if [ "$(cat "/proc/$child/comm" 2>/dev/null)" = tazuneko ]; then
      echo "$child"
      return 0
    fi
  done
  return 1
}

has_saver() { saver_of "$1" >/dev/null; }

# expect_no_saver_for SECONDS WATCHER WHAT: the watcher starts no saver in
# that time. A check that something does not happen can only look for a
# while: SECONDS is a few idle periods.
expect_no_saver_for() {
  local deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if has_saver "$2"; then
      fail "$3: a saver started"
      return
    fi
    sleep 0.2
  done
}
