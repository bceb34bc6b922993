# shellcheck shell=bash
# Shared mechanics of the end-to-end scripts: a count of failed checks, a
# scratch folder, an Xvfb of a script's own, polling with a time limit, and
# an exit trap that stops only the processes the script itself started.
#
# The exit trap is set by the first helper that leaves something behind
# (make_scratch, stop_at_exit, start_xvfb), so a script that only counts
# failures keeps an exit trap of its own. A script that needs more at exit
# defines on_cleanup, which runs after its processes are stopped and before
# Xvfb is stopped and the scratch folder removed.
#
# The helpers are written to be safe under `set -euo pipefail` as well as
# under `set -u` alone.

failures=0
scratch=
xvfb_pid=
started_pids=()

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_equal() {  # what, expected, actual
  if [ "$2" != "$3" ]; then fail "$1: expected [$2], got [$3]"; fi
}

# finish [MESSAGE]: exits 1 after any failed check, else prints MESSAGE.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "${1:-all passed}"
}

# The parent of process $1 is this shell: a PID that was reaped and then
# handed to an unrelated process is not ours to stop.
is_our_child() {
  local stat ppid
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The fields after the command name, which may hold spaces, start with
  # the state and then the parent's PID.
  read -r _ ppid _ <<<"${stat##*\) }"
  [ "$ppid" = "$$" ]
}

e2e_cleanup() {
  local pid
  for pid in "${started_pids[@]}"; do
    if is_our_child "$pid"; then kill "$pid" 2>/dev/null || true; fi
  done
  if declare -F on_cleanup >/dev/null; then on_cleanup || true; fi
  if [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; then wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}

arm_cleanup() {
  trap e2e_cleanup EXIT
}

# make_scratch NAME: sets scratch to a new folder, removed at exit.
make_scratch() {
  scratch=$(mktemp -d "/tmp/tazuneko-$1-XXXXXX")
  arm_cleanup
}

# stop_at_exit PID: the process is stopped at exit if it still runs.
stop_at_exit() {
  started_pids+=("$1")
  arm_cleanup
}

# wait_until SECONDS COMMAND...: runs COMMAND (quietly, in this shell) every
# tenth of a second until it succeeds; 1 when it never did in time.
wait_until() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

process_ended() {  # pid
  ! kill -0 "$1" 2>/dev/null
}

# wait_for_exit PID SECONDS: 0 when the child PID ended in time, with its
# exit code in exit_code; 1 when it still runs. Only this shell can wait for
# its own children, so this is never called in a command substitution.
wait_for_exit() {
  wait_until "$2" process_ended "$1" || return 1
  exit_code=0
  wait "$1" || exit_code=$?
}

# wait_for_window SECONDS SEARCH...: prints the first window that
# `xdotool search SEARCH...` finds within SECONDS; 1 when none shows.
wait_for_window() {
  local tries=$(($1 * 10)) found
  shift
  for _ in $(seq "$tries"); do
    found=$(xdotool search "$@" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# start_xvfb DISPLAY WIDTHxHEIGHT: a 24-bit Xvfb of this script's own, which
# DISPLAY then names; stopped at exit. Its log goes to the scratch folder.
# It never resets: a server whose last client leaves refuses connections
# while it resets, and the scripts start one program after another.
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
  local log=/dev/null
  if [ -n "$scratch" ]; then log=$scratch/xvfb.log; fi
  Xvfb "$1" -screen 0 "${2}x24" -nolisten tcp -noreset >"$log" 2>&1 &
  xvfb_pid=$!
  arm_cleanup
  export DISPLAY=$1
  wait_until 10 xdpyinfo && return 0
  echo "Xvfb did not start on $1" >&2
  exit 1
}
