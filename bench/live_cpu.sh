#!/bin/bash
# CPU cost of the live saver: Tazuneko full screen (/s) and XScreenSaver's
# xmatrix hack (--root), each for 20 s at 1920x1080 on an Xvfb of its own,
# measured the same way: user + system time of the hack and of its X server
# from /proc/PID/stat. Tazuneko's total should be at most a third of
# xmatrix's.
#   TAZUNEKO=build/tazuneko bash bench/live_cpu.sh [SECONDS]
set -u
: "${TAZUNEKO:?path of the tazuneko binary}"
seconds=${1:-20}
xmatrix=/usr/libexec/xscreensaver/xmatrix
[ -x "$xmatrix" ] || { echo "xmatrix is not installed (xscreensaver-data-extra)" >&2; exit 1; }
ticks=$(getconf CLK_TCK)
scratch=$(mktemp -d /tmp/tazuneko-cpu-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# cpu_ticks PID: user + system clock ticks the process has used.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME DISPLAY COMMAND...: prints NAME, hack seconds, server seconds.
measure() {
  local name=$1 display=$2
  shift 2
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
  local server=$!
  pids+=("$server")
  for _ in $(seq 100); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  local server_before
  server_before=$(cpu_ticks "$server")
  DISPLAY=$display "$@" >/dev/null 2>&1 &
  local hack=$!
  pids+=("$hack")
  sleep "$seconds"
  local hack_ticks server_ticks
  hack_ticks=$(cpu_ticks "$hack")
  server_ticks=$(($(cpu_ticks "$server") - server_before))
  kill "$hack"
  wait "$hack" 2>/dev/null
  kill "$server"
  wait "$server" 2>/dev/null
  awk -v n="$name" -v h="$hack_ticks" -v s="$server_ticks" -v t="$ticks" \
    'BEGIN { printf "%-10s hack %6.2f s  X server %6.2f s  total %6.2f s\n", n, h / t, s / t, (h + s) / t }'
  echo "$(((hack_ticks + server_ticks)))" >"$scratch/$name"
}

config="$scratch/config"
mkdir -p "$config"
printf '[Tazuneko]\nRGBR=0\nRGBG=0\nRGBB=255\n' >"$config/Tazuneko.ini"

echo "CPU time over $seconds s at 1920x1080 under Xvfb:"
XDG_CONFIG_HOME=$config measure tazuneko :76 "$TAZUNEKO" /s
measure xmatrix :77 "$xmatrix" --root
ours=$(cat "$scratch/tazuneko")
theirs=$(cat "$scratch/xmatrix")
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "tazuneko / xmatrix = %.2f (target at most 0.33)\n", a / b }'
