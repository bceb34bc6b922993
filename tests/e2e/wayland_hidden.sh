#!/bin/bash
# A saver window the compositor does not show stops drawing: --window under
# a headless sway, moved to a workspace nobody looks at, gets no frame
# callbacks and soon commits nothing more, though it keeps running; shown
# again, it commits at once and shows its current scene.
set -u
. "$(dirname "$0")/lib/live_common.sh"
. "$(dirname "$0")/lib/wayland_common.sh"
start_sway 640x480

user_command
"${user_command[@]}" WAYLAND_DEBUG=1 "$scratch/tazuneko" --window 2>"$scratch/saver.err" &
saver_pid=$!
stop_at_exit "$saver_pid"

commits() { grep -c -- '-> wl_surface@[0-9]*\.commit()' "$scratch/saver.err"; }
# commits_stopped: no commit for a second, while the saver still runs.
commits_stopped() {
  local before
  before=$(commits)
  sleep 1
  [ "$(commits)" -eq "$before" ]
}
commits_grow() {  # count: more commits than COUNT
  [ "$(commits)" -gt "$1" ]
}
shows_scene_now() {
  screenshot window.png && shows_scene "$scratch/window.png"
}

wait_until 20 shows_scene_now || fail "--window shows no scene"
drawing=$(commits)
wait_until 20 commits_grow $((drawing + 10)) || fail "the saver does not draw frame after frame while shown"

# Workspace 1 stays on the output; the window goes to workspace 2.
sway_command '[app_id=tazuneko] move container to workspace 2'
wait_until 20 commits_stopped || fail "moved to a hidden workspace, the saver still commits frames"
expect_saver_running "while its window is not shown"

hidden=$(commits)
sway_command workspace 2
wait_until 20 commits_grow $((hidden + 3)) || fail "shown again, the saver does not draw"
wait_until 20 shows_scene_now || fail "shown again, the window shows no scene"
expect_scene "$scratch/window.png" "--window shown again"
kill "$saver_pid"
saver_ends 3 || fail "the saver did not end on SIGTERM"
finish "a window the compositor does not show stops drawing, and draws again once shown"
