# shellcheck shell=bash
# Shared mechanics of the end-to-end scripts: a count of failed checks, a
# scratch folder, Xvfb servers of a script's own, polling with a time limit,
# an exit trap that stops only the processes the script itself started, and
# the exit code that marks a test that cannot run here as skipped.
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
xvfb_pids=()
started_pids=()

# skip REASON: ends a script that cannot run here. CTest shows the exit code
# 77 as a skipped test, never as a passed one.
skip() {
  echo "SKIP: $*" >&2
  exit 77
}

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
  for pid in "${xvfb_pids[@]}"; do
    if is_our_child "$pid" && kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  done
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
# tenth of a second until it succeeds; 1 when it never did in time. The time
# limit is one of the clock, not a count of tries, so that a slow COMMAND (a
# screenshot read back) cannot stretch it to minutes.
wait_until() {
  local deadline=$((${EPOCHREALTIME/[.,]/} + $1 * 1000000))
  shift
  while :; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    [ "${EPOCHREALTIME/[.,]/}" -lt "$deadline" ] || return 1
    sleep 0.1
  done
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

# listening_socket_inodes PATH: the inodes of the listening Unix sockets
# bound to PATH, abstract ones (shown as @PATH) included.
listening_socket_inodes() {
  awk -v path="$1" '$4 == "00010000" && ($8 == path || $8 == "@" path) { print $7 }' /proc/net/unix
}

# serves_display PID NUMBER: every socket a client of display :NUMBER can
# reach is held open by process PID, so a connection to :NUMBER can reach no
# other server (the servers are started with -nolisten tcp).
serves_display() {
  local inodes inode
  inodes=$(listening_socket_inodes "/tmp/.X11-unix/X$2")
  [ -n "$inodes" ] || return 1
  for inode in $inodes; do
    [ -n "$(find "/proc/$1/fd" -lname "socket:\[$inode\]" 2>/dev/null)" ] || return 1
  done
}

# start_xvfb WIDTHxHEIGHT [XVFB-OPTION...]: a 24-bit Xvfb of this script's
# own on a display that the server picks itself among the free ones
# (-displayfd); DISPLAY then names it and xvfb_pid holds its PID. Before it
# returns, it checks that the sockets of that display belong to this very
# server. Each call starts one more server, and all are stopped at exit; a
# script that needs two keeps the first one's DISPLAY. The log goes to the
# scratch folder. The server never resets: a server whose last client leaves
# refuses connections while it resets, and the scripts start one program
# after another.
start_xvfb() {
  case $1 in
    :*) echo "start_xvfb takes the screen size only: the server picks a free display itself" >&2; exit 1 ;;
  esac
  command -v Xvfb >/dev/null || skip "Xvfb is not installed"
  local size=$1 log=/dev/null number_file number
  shift
  if [ -n "$scratch" ]; then log=$scratch/xvfb-${#xvfb_pids[@]}.log; fi
  number_file=$(mktemp /tmp/tazuneko-display-XXXXXX)
  # The server gets SIGTERM when the script's shell dies, so that not even a
  # script killed at its time limit leaves it running.
  setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" \
    3>"$number_file" >"$log" 2>&1 &
  xvfb_pid=$!
  xvfb_pids+=("$xvfb_pid")
  arm_cleanup
  # The server writes its display number once it accepts connections.
  wait_until 20 grep -q '^[0-9][0-9]*$' "$number_file" || true
  number=$(head -n 1 "$number_file")
  rm -f "$number_file"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    if [ "$log" != /dev/null ]; then cat "$log" >&2; fi
    exit 1
  fi
  if ! serves_display "$xvfb_pid" "$number"; then
    echo "display :$number is not served by this script's Xvfb (PID $xvfb_pid)" >&2
    exit 1
  fi
  export DISPLAY=:$number
  # The saver prefers a Wayland compositor to X11; the X11 tests keep to X11.
  unset WAYLAND_DISPLAY
  wait_until 10 xdpyinfo && return 0
  echo "Xvfb does not answer on $DISPLAY" >&2
  exit 1
}

# unserved_display: prints a display name that no server answers, for tests
# of what a program does without one. The number lies far above the ones
# that -displayfd hands out (the lowest free), and nothing listens on it now.
unserved_display() {
  local number
  for number in $(seq 59000 59535); do
    if [ ! -e "/tmp/.X11-unix/X$number" ] && [ -z "$(listening_socket_inodes "/tmp/.X11-unix/X$number")" ]; then
      echo ":$number"
      return 0
    fi
  done
  return 1
}
