# shellcheck shell=bash
# A weston of a script's own: its X11 back end in a window on the script's
# Xvfb, whose input xdotool gives it, and pixman drawing. Needs
# live_common.sh and a running Xvfb.

# start_weston WIDTH HEIGHT: weston with one output of that size on a
# socket of its own; sets display_name. Exits 77 where weston cannot start.
start_weston() {
  command -v weston >/dev/null || skip "weston is not installed"
  display_name=tazuneko-weston-$$
  weston --backend=x11-backend.so --use-pixman --width="$1" --height="$2" --socket="$display_name" --idle-time=0 \
    >"$scratch/weston.log" 2>&1 &
  stop_at_exit $!
  if ! wait_until 20 test -S "$XDG_RUNTIME_DIR/$display_name"; then
    tail -n 5 "$scratch/weston.log" >&2
    skip "weston did not start here (the end of its log is above)"
  fi
  wait_for_window 20 --class "^weston" >/dev/null || skip "weston shows no window on the X display"
}
