# Shared pieces of the live end-to-end tests: a settings file with a blue
# background, the test window, screenshots read back pixel by pixel, and
# waiting for a saver to end. The general mechanics come from common.sh.
: "${TAZUNEKO:?path of the tazuneko binary}"
: "${TAZUNEKO_BUILD_DIR:?path of the build folder}"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
test_window="$TAZUNEKO_BUILD_DIR/tests/tazuneko_test_window"

make_scratch live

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
  stop_at_exit "$window_pid"
  wait_until 20 test -s "$scratch/window-id"
  window_id=$(cat "$scratch/window-id")
  rm -f "$scratch/window-id"
}

# start_saver ARGS...: sets saver_pid; stderr goes to $scratch/saver.err.
start_saver() {
  "$TAZUNEKO" "$@" 2>"$scratch/saver.err" &
  saver_pid=$!
  stop_at_exit "$saver_pid"
}

# wait_for_named_window NAME: the window id of the first window named NAME.
wait_for_named_window() {
  wait_for_window 20 --name "^$1\$"
}

# saver_ends WITHIN_SECONDS: 0 when the saver ended in time, with its exit
# code in saver_rc; 1 when it still runs.
saver_ends() {
  wait_for_exit "$saver_pid" "$1" || return 1
  saver_rc=$exit_code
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

# scene_counts IMAGE: sets total, blue and white to the number of all, blue
# background and white tile pixels of IMAGE.
scene_counts() {
  total=$(identify -format '%w*%h' "$1" 2>/dev/null)
  total=$((total))
  blue=$(pixel_count "$1" 0000FF)
  white=$(pixel_count "$1" FFFFFF)
}

# shows_scene IMAGE: most of IMAGE is the blue background and some of it is
# white tile strokes.
shows_scene() {
  scene_counts "$1"
  [ "$((blue * 2))" -gt "$total" ] && [ "$white" -gt 0 ]
}

expect_scene() {  # image what
  scene_counts "$1"
  [ "$((blue * 2))" -gt "$total" ] || fail "$2: only $blue of $total pixels are the blue background"
  [ "$white" -gt 0 ] || fail "$2: no white tile pixels"
}

# expect_scene_soon IMAGE WHAT IMPORT-ARGUMENTS...: takes screenshots with
# `import IMPORT-ARGUMENTS IMAGE` until one shows the scene, for up to 20 s,
# and checks the last one. A loaded machine may take a while to start the
# saver or to redraw it at a new size.
# A screenshot that fails (the window not there yet, a busy server) is taken
# again, like one that shows no scene yet.
imported_scene() {  # image import-arguments...
  local image=$1
  shift
  import "$@" "$image" 2>/dev/null && shows_scene "$image"
}
expect_scene_soon() {
  local image=$1 what=$2
  shift 2
  wait_until 20 imported_scene "$image" "$@"
  expect_scene "$image" "$what"
}

# expect_frame_rate WHAT < TIMES: the frames whose times (in ms, one a line)
# come on standard input came at the scene's 90 ms, 11 frames a second,
# within 10 %. The scene sets its timer anew in each paint, so on a busy
# machine every frame comes late by however long the paint waited for the
# processor; the lower quartile of the intervals is the scene's own rhythm,
# which a timer at half or double speed moves far outside the band.
expect_frame_rate() {
  local verdict
  verdict=$(sort -n | awk 'NR > 1 { gaps[++n] = $1 - last } { last = $1 }
    END {
      if (n < 20) { printf "only %d frames", n + 1; exit 1 }
      for (i = 2; i <= n; i++) { gap = gaps[i]; for (j = i - 1; j >= 1 && gaps[j] > gap; j--) gaps[j + 1] = gaps[j]; gaps[j + 1] = gap }
      quartile = gaps[int((n + 3) / 4)]
      printf "%d frames, a quarter of them %d ms apart or less", n + 1, quartile
      exit !(quartile >= 81 && quartile <= 99) }') ||
    fail "$1: $verdict, not 11 a second (90 ms) within 10 %"
}
