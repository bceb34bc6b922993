#!/bin/bash
# The idle watcher on a headless sway of its own, which offers the
# org_kde_kwin_idle protocol: --idle 2 shows the scene after two idle
# seconds and again after the next idle period once a key ended it; the
# lock command runs when the saver ends and no saver starts while it runs;
# a locked session gets no saver; the watcher leaves no saver behind when it
# is killed or the compositor goes away. The documents' swayidle recipe
# starts no saver under its own lock screen.
set -u
. "$(dirname "$0")/lib/live_common.sh"
. "$(dirname "$0")/lib/wayland_common.sh"
. "$(dirname "$0")/lib/idle_common.sh"
start_sway 640x480
user_command
start_session_bus "${run_as[@]}"

shows_scene_now() { screenshot "$1" && shows_scene "$scratch/$1"; }

expect_scene_after_idle() {  # what
  wait_until 20 has_saver "$watcher_pid" || { fail "$1: no saver started"; return; }
  wait_until 20 shows_scene_now scene.png
  expect_scene "$scratch/scene.png" "$1"
}

start_watcher() {  # arguments...
  user_command
  : >"$scratch/watcher.err"
  "${user_command[@]}" "$scratch/tazuneko" --idle 2 "$@" 2>>"$scratch/watcher.err" &
  watcher_pid=$!
  stop_at_exit "$watcher_pid"
}

press_key() { as_user wtype -s 100 a; }

end_saver_by_key() {  # what
  local saver
  saver=$(saver_of "$watcher_pid")
  press_key
  wait_until 10 process_ended "$saver" || fail "$1: the saver does not end on a key"
}

# The lock command: a stand-in for swaylock that holds the "lock" until the
# test removes its file.
cat >"$scratch/locker" <<'LOCKER'
#!/bin/sh
touch "$1/locked"
while [ -e "$1/locked" ]; do sleep 0.1; done
LOCKER
chmod 755 "$scratch/locker"

start_watcher --lock-command "$scratch/locker $scratch"
expect_scene_after_idle "--idle 2 on sway"
grep -q 'told by org_kde_kwin_idle' "$scratch/watcher.err" ||
  fail "the watcher did not use sway's idle protocol: $(cat "$scratch/watcher.err")"
end_saver_by_key "the first saver"
wait_until 10 test -e "$scratch/locked" || fail "the lock command did not run when the saver ended"
expect_no_saver_for 5 "$watcher_pid" "the lock command runs"
rm -f "$scratch/locked"
press_key
expect_scene_after_idle "the saver after the lock command ended"

# Killing the watcher ends its saver.
saver=$(saver_of "$watcher_pid")
kill "$watcher_pid"
wait_for_exit "$watcher_pid" 10 || fail "the watcher does not end on SIGTERM"
wait_until 10 process_ended "$saver" || fail "SIGTERM to the watcher left its saver running"

# A session that GNOME's lock screen reports locked gets no saver.
start_desktop "${user_command[@]}" -- --gnome
start_watcher
desktop_call SetLocked true
expect_no_saver_for 5 "$watcher_pid" "the session is locked"
desktop_call SetLocked false
press_key
expect_scene_after_idle "the saver after unlocking"

# The documents' swayidle recipe: the key that ends the saver brings up
# swaylock, and the idle periods under it start no saver.
kill "$watcher_pid"
wait_for_exit "$watcher_pid" 10 || fail "the watcher does not end on SIGTERM"
user_command
"${user_command[@]}" swayidle -w timeout 1 \
  "pgrep -xu \"\$(id -u)\" swaylock >/dev/null || { $scratch/tazuneko /s; swaylock -f -c 00ff00; }" \
  >"$scratch/swayidle.log" 2>&1 &
swayidle_pid=$!
stop_at_exit "$swayidle_pid"
wait_until 20 shows_scene_now recipe.png
expect_scene "$scratch/recipe.png" "the saver swayidle starts"
press_key
locked() { screenshot lock.png && [ "$(pixel_count "$scratch/lock.png" 00FF00)" -eq $((640 * 480)) ]; }
wait_until 10 locked || fail "swaylock does not lock the screen once the saver ends"
saver_under_lock() { pgrep -u "$(id -u "${made_user:-$(id -un)}")" -x tazuneko >/dev/null; }
deadline=$((SECONDS + 4))
while [ "$SECONDS" -lt "$deadline" ]; do
  if saver_under_lock; then
    fail "the swayidle recipe started a saver under its lock screen"
    break
  fi
  sleep 0.2
done
kill "$swayidle_pid"

# The compositor going away ends the watcher, and its saver with it.
start_watcher
wait_until 20 has_saver "$watcher_pid" || fail "no saver before the compositor went away"
saver=$(saver_of "$watcher_pid")
kill "$sway_pid"
wait "$sway_pid" 2>/dev/null
sway_pid=
wait_for_exit "$watcher_pid" 10 || fail "the watcher outlived the compositor"
expect_equal "the watcher's exit code when the compositor went away" 0 "${exit_code:-}"
wait_until 10 process_ended "$saver" || fail "the saver outlived the compositor and its watcher"
finish
