#!/bin/bash
# What the idle watcher costs while it waits: tazuneko --idle 3600 (no
# saver starts in the measured time) for 60 s (or the time given) on an
# Xvfb, a headless sway and a headless mutter of its own, each with a
# session bus of its own, nobody touching the input. For each: the CPU time
# of all the watcher's threads (from /proc/PID/task/*/schedstat, in
# nanoseconds) and its wake-ups (the context switches of all its threads,
# from /proc/PID/task/*/status), after it has settled for 5 s.
#   TAZUNEKO=build/tazuneko bash bench/idle_watch.sh [SECONDS] [x11 sway mutter]
set -u
: "${TAZUNEKO:?path of the tazuneko binary}"
seconds=${1:-60}
shift || true
# One server per run of this script, so that each run stops what it started.
if [ $# -ne 1 ]; then
  [ $# -gt 0 ] || set -- x11 sway mutter
  for server in "$@"; do bash "$0" "$seconds" "$server"; done
  exit 0
fi
server=$1
lib="$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib"
source "$lib/common.sh"

make_scratch "idle-bench-$server"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
source "$lib/idle_common.sh"

# run_nanoseconds PID, switches PID: summed over the process's threads.
run_nanoseconds() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { print sum + 0 }'; }
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { sum += $2 } END { print sum + 0 }'
}

# measure NAME PID: the watcher PID's cost over $seconds seconds.
measure() {
  local name=$1 pid=$2 cpu_before switches_before cpu_after switches_after
  sleep 5
  cpu_before=$(run_nanoseconds "$pid")
  switches_before=$(switches "$pid")
  sleep "$seconds"
  cpu_after=$(run_nanoseconds "$pid")
  switches_after=$(switches "$pid")
  kill -0 "$pid" 2>/dev/null || { echo "$name: the watcher ended early" >&2; return 1; }
  awk -v n="$name" -v c=$((cpu_after - cpu_before)) -v w=$((switches_after - switches_before)) -v d="$seconds" \
    'BEGIN { printf "%-7s CPU %8.3f ms (%.5f%% of one core)  wake-ups %d (%.2f a second) over %d s\n",
             n, c / 1e6, 100 * c / 1e9 / d, w, w / d, d }'
}

case $server in
  x11)
    start_xvfb 1280x720
    start_session_bus
    "$TAZUNEKO" --idle 3600 2>"$scratch/watcher.err" &
    stop_at_exit $!
    measure X11 $!
    ;;
  sway)
    source "$lib/wayland_common.sh"
    start_sway 1280x720
    user_command
    start_session_bus "${run_as[@]}"
    user_command
    "${user_command[@]}" "$scratch/tazuneko" --idle 3600 2>"$scratch/watcher.err" &
    stop_at_exit $!
    measure sway $!
    ;;
  mutter)
    unset DISPLAY WAYLAND_DISPLAY
    start_session_bus
    mutter --headless --wayland --no-x11 --virtual-monitor 1280x720 >"$scratch/mutter.log" 2>&1 &
    stop_at_exit $!
    monitor_answers() {
      dbus-send --session --print-reply --dest=org.gnome.Mutter.IdleMonitor \
        /org/gnome/Mutter/IdleMonitor/Core org.gnome.Mutter.IdleMonitor.GetIdletime
    }
    wait_until 30 monitor_answers || { echo "mutter did not start" >&2; exit 1; }
    WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && compgen -G 'wayland-*[0-9]' | head -n 1) \
      "$TAZUNEKO" --idle 3600 2>"$scratch/watcher.err" &
    stop_at_exit $!
    measure mutter $!
    ;;
  *)
    echo "no server $server: x11, sway or mutter" >&2
    exit 1
    ;;
esac
grep -q 'starting the saver' "$scratch/watcher.err" || { cat "$scratch/watcher.err" >&2; exit 1; }
