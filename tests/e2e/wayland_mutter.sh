#!/bin/bash
# The full-screen saver under a headless mutter, whose first pointer
# position for a new fullscreen window is counted from where the window
# stood before: a 1-pixel move after the saver shows leaves it running, a
# 5-pixel move ends it, with exit 0. Input comes through mutter's remote
# desktop interface on a session bus of the test's own.
set -u
if [ -z "${TAZUNEKO_MUTTER_BUS:-}" ]; then
  for tool in mutter dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  /usr/bin/python3 -c "import dbus" 2>/dev/null || { echo "SKIP: python3-dbus is not installed"; exit 77; }
  TAZUNEKO_MUTTER_BUS=1 exec dbus-run-session -- "$BASH" "$0" "$@"
fi
. "$(dirname "$0")/lib/live_common.sh"

display_name=tazuneko-mutter-$$
mutter --headless --wayland --no-x11 --virtual-monitor 640x480 --wayland-display "$display_name" \
  >"$scratch/mutter.log" 2>&1 &
stop_at_exit $!
if ! wait_until 20 test -S "$XDG_RUNTIME_DIR/$display_name"; then
  tail -n 5 "$scratch/mutter.log" >&2
  skip "mutter did not start here (the end of its log is above)"
fi

# The input helper takes commands on a pipe and says when each is done.
mkfifo "$scratch/input"
/usr/bin/python3 -u "$(dirname "$0")/remote_desktop.py" <"$scratch/input" >"$scratch/input.out" 2>&1 &
stop_at_exit $!
exec 7>"$scratch/input"
wait_until 20 grep -q ready "$scratch/input.out" || skip "mutter's remote desktop did not start: $(cat "$scratch/input.out")"
sent=0
taken() { [ "$(grep -c '^done' "$scratch/input.out")" -ge "$sent" ]; }
send() {  # command: sends it and waits until the compositor took it
  echo "$*" >&7
  sent=$((sent + 1))
  wait_until 10 taken || fail "mutter did not take \"$*\""
}
# The pointer stands within the output before the saver starts.
send move 300 200

# The saver's own protocol trace tells when its surface shows and what the
# compositor reported.
trace_count() {
  local count
  count=$(grep -c "$1" "$scratch/trace" 2>/dev/null)
  echo "${count:-0}"
}
count_at_least() { [ "$(trace_count "$1")" -ge "$2" ]; }
# frames_after N: the compositor has let go of N more frames than when
# called, each once it showed a newer one.
frames_after() {
  local start
  start=$(trace_count 'wl_buffer@[0-9]*\.release')
  wait_until 20 count_at_least 'wl_buffer@[0-9]*\.release' $((start + $1))
}

WAYLAND_DEBUG=1 WAYLAND_DISPLAY=$display_name "$TAZUNEKO" /s 2>"$scratch/trace" &
saver_pid=$!
stop_at_exit "$saver_pid"
wait_until 20 count_at_least 'wl_pointer@[0-9]*\.enter' 1 || fail "the pointer never entered the saver's surface"
frames_after 2 || fail "the saver shows no frames"
expect_saver_running "/s under mutter once it shows"

motions=$(trace_count 'wl_pointer@[0-9]*\.motion')
send move 1 0
wait_until 10 count_at_least 'wl_pointer@[0-9]*\.motion' $((motions + 1)) || fail "the 1-pixel move never reached the saver"
frames_after 2
expect_saver_running "a 1-pixel move after the saver shows"

send move 5 0
expect_saver_exit_zero "a 5-pixel move"

exec 7>&-
finish "wayland under mutter: all checks passed"
