#!/bin/bash
# CPU cost of the web page against the native saver: the page live in a
# headless Chromium window of 1920x1080 (or the size given), and Tazuneko
# full screen (/s) on an Xvfb of its own of the same size, each for 20 s,
# both on a blue background. Prints the CPU of the page's renderer process,
# of every Chromium process, and of the native saver with its X server, and
# the ratios. Needs the page built (cmake --preset web && cmake --build
# --preset web, or the web.site test).
#   TAZUNEKO=build/tazuneko TAZUNEKO_WEB_SITE=build-web/site bash bench/web_cpu.sh [SECONDS] [WIDTHxHEIGHT]
set -u
: "${TAZUNEKO:?path of the tazuneko binary}"
: "${TAZUNEKO_WEB_SITE:?folder of the built page}"
seconds=${1:-20}
size=${2:-1920x1080}
chromium=$(command -v chromium) || { echo "chromium is not installed" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/cpu.sh"
make_scratch web-cpu

# descendants PID: the processes below PID, all generations.
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}

# renderers PID: the renderer processes among the descendants of PID.
renderers() {
  local process
  for process in $(descendants "$1"); do
    tr '\0' ' ' <"/proc/$process/cmdline" 2>/dev/null | grep -q -- '--type=renderer' && echo "$process"
  done
}

# ticks_of PID...: their user + system clock ticks together.
ticks_of() {
  local total=0 process
  for process in "$@"; do
    [ -r "/proc/$process/stat" ] && total=$((total + $(cpu_ticks "$process")))
  done
  echo "$total"
}

has_renderer() { [ -n "$(renderers "$browser")" ]; }

page_ticks() {
  local url="file://$(realpath "$TAZUNEKO_WEB_SITE")/index.html?background=blue"
  local profile="$scratch/profile"
  local sandbox=()
  [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
  "$chromium" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$profile" \
    --window-size="${size/x/,}" --remote-debugging-port=0 "$url" >"$scratch/chromium.log" 2>&1 &
  browser=$!
  stop_at_exit "$browser"
  wait_until 60 has_renderer || { echo "the page's renderer did not start" >&2; exit 1; }
  # The page loads its module and font before the scene runs.
  sleep 2
  local -a renderer_pids all_pids
  mapfile -t renderer_pids < <(renderers "$browser")
  mapfile -t all_pids < <(echo "$browser"; descendants "$browser")
  local renderer_before all_before
  renderer_before=$(ticks_of "${renderer_pids[@]}")
  all_before=$(ticks_of "${all_pids[@]}")
  sleep "$seconds"
  echo "$(($(ticks_of "${renderer_pids[@]}") - renderer_before)) $(($(ticks_of "${all_pids[@]}") - all_before))" \
    >"$scratch/page"
  kill "$browser"
  wait "$browser" 2>/dev/null
  # Chromium's helpers leave after the browser; its profile is theirs until then.
  wait_until 30 no_process_left "${all_pids[@]}"
}

no_process_left() {
  local process
  for process in "$@"; do
    [ -e "/proc/$process" ] && return 1
  done
  return 0
}

echo "CPU time over $seconds s at $size:"
page_ticks
read -r renderer browser_all <"$scratch/page"

start_xvfb "$size"
server=$xvfb_pid
config="$scratch/config"
mkdir -p "$config"
printf '[Tazuneko]\nRGBR=0\nRGBG=0\nRGBB=255\n' >"$config/Tazuneko.ini"
XDG_CONFIG_HOME=$config measure_cpu tazuneko "$server" "$TAZUNEKO" /s
kill "$server"
wait "$server" 2>/dev/null
native=$(cat "$scratch/tazuneko")

awk -v r="$renderer" -v b="$browser_all" -v n="$native" -v t="$cpu_ticks_per_second" -v d="$seconds" 'BEGIN {
  printf "%-10s renderer %6.2f s  all of Chromium %6.2f s (%4.1f%% of one core)\n", "page", r / t, b / t, 100 * b / t / d
  printf "page renderer / native saver with its server = %.2f\n", r / n
  printf "all of Chromium / native saver with its server = %.2f\n", b / n
}'
