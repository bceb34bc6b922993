# Shared pieces of the live end-to-end tests: an Xvfb of their own, a
# settings file with a blue background, the test window, screenshots read
# back pixel by pixel, and waiting for a saver to end.
: "${TAZUNEKO:?path of the tazuneko binary}"
: "${TAZUNEKO_BUILD_DIR:?path of the build folder}"
test_window="$TAZUNEKO_BUILD_DIR/tests/tazuneko_test_window"

scratch=$(mktemp -d /tmp/tazuneko-live-XXXXXX)
failures=0
started_pids=()
xvfb_pid=

cleanup() {
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "all passed"
}

# start_xvfb DISPLAY WIDTHxHEIGHT
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
  Xvfb "$1" -screen 0 "${2}x24" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$1
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return
    sleep 0.1
  done
  echo "Xvfb did not start on $1" >&2
  exit 1
}

# The saver reads a blue background from its own settings file.
export XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Tazuneko]\nRGBR=0\nRGBG=0\nRGBB=255\nDSP=0\nCOMM=0\n' >"$XDG_CONFIG_HOME/Tazuneko.ini"

# open_test_window WIDTHxHEIGHT: sets window_pid and window_id.
open_test_window() {
  "$test_window" "$1" >"$scratch/window-id" &
  window_pid=$!
  started_pids+=("$window_pid")
  for _ in $(seq 50); do
    [ -s "$scratch/window-id" ] && break
    sleep 0.1
  done
  window_id=$(cat "$scratch/window-id")
  rm -f "$scratch/window-id"
}

# start_saver ARGS...: sets saver_pid; stderr goes to $scratch/saver.err.
start_saver() {
  "$TAZUNEKO" "$@" 2>"$scratch/saver.err" &
  saver_pid=$!
  started_pids+=("$saver_pid")
}

# wait_for_window NAME: the window id of the first window named NAME.
wait_for_window() {
  for _ in $(seq 50); do
    local found
    found=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$found" ] && { echo "$found"; return; }
    sleep 0.1
  done
}

# saver_ends WITHIN_SECONDS: 0 when the saver ended in time, with its exit
# code in saver_rc; 1 when it still runs.
saver_ends() {
  local tries=$(($1 * 10))
  for _ in $(seq "$tries"); do
    if ! kill -0 "$saver_pid" 2>/dev/null; then
      wait "$saver_pid"
      saver_rc=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

expect_saver_exit_zero() {  # what
  if saver_ends 3; then
    [ "$saver_rc" -eq 0 ] || fail "$1: exit code $saver_rc, expected 0"
  else
    fail "$1: the saver still runs"
    kill "$saver_pid" 2>/dev/null
    wait "$saver_pid" 2>/dev/null
  fi
}

expect_saver_running() {  # what
  kill -0 "$saver_pid" 2>/dev/null || fail "$1: the saver ended"
}

# pixel_count IMAGE COLOUR: how many pixels of IMAGE have COLOUR (e.g. 0000FF).
pixel_count() {
  convert "$1" -depth 8 -format %c histogram:info:- |
    awk -v colour="#$2" '$3 == colour { sub(":", "", $1); print $1; found = 1 } END { if (!found) print 0 }'
}

# expect_scene IMAGE WHAT: most of IMAGE is the blue background and some of
# it is white tile strokes.
expect_scene() {
  local total blue white
  total=$(identify -format '%w*%h' "$1")
  total=$((total))
  blue=$(pixel_count "$1" 0000FF)
  white=$(pixel_count "$1" FFFFFF)
  [ "$((blue * 2))" -gt "$total" ] || fail "$2: only $blue of $total pixels are the blue background"
  [ "$white" -gt 0 ] || fail "$2: no white tile pixels"
}
