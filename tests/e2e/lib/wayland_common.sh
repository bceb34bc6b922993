# shellcheck shell=bash
# A headless sway of a script's own, and commands run as the user it runs
# as. sway refuses to run as root: as root the compositor and its clients
# run as a user made for this run alone, removed at exit. Needs common.sh,
# a scratch folder, XDG_RUNTIME_DIR and XDG_CONFIG_HOME inside it, and
# $TAZUNEKO; the program is copied to $scratch/tazuneko, with the settings
# dialog's module beside it as in the build folder. Exits 77 where sway
# cannot run.
for tool in sway swaymsg grim wtype swayidle swaylock; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

run_as=()
made_user=
sway_pid=
if [ "$(id -u)" -eq 0 ]; then
  if ! useradd --system --no-create-home --home-dir "$scratch/home" --shell /usr/sbin/nologin "tazuneko-wl-$$" \
    2>/dev/null; then
    skip "cannot create the user tazuneko-wl-$$ to run sway"
  fi
  made_user=tazuneko-wl-$$
  run_as=(setpriv --reuid="$made_user" --regid="$made_user" --init-groups)
fi
on_cleanup() {
  if [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null; then wait "$sway_pid" 2>/dev/null; fi
  if [ -n "$made_user" ]; then userdel "$made_user" 2>/dev/null; fi
}
arm_cleanup

home="$scratch/home"
mkdir -p "$home" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
cp "$TAZUNEKO" "$scratch/tazuneko"
cp "$(dirname "$(readlink -f "$TAZUNEKO")")"/tazuneko-*.so "$scratch/"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK

# user_command: sets user_command to the words that run a command as the
# user, in a clean environment with no X display; the compositor's sockets
# and the test's buses are named once they are known. A command started in the background with
# them keeps its PID through the execs, so $! is the command's own.
user_command() {
  user_command=("${run_as[@]}" env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"
    XDG_CONFIG_HOME="$XDG_CONFIG_HOME" ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY=$WAYLAND_DISPLAY}
    ${SWAYSOCK:+SWAYSOCK=$SWAYSOCK} ${DBUS_SESSION_BUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS}
    ${DBUS_SYSTEM_BUS_ADDRESS:+DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS})
}

as_user() {  # command...: in the foreground
  user_command
  "${user_command[@]}" "$@"
}

sway_command() { as_user swaymsg "$@" >/dev/null; }

sockets_ready() {
  compgen -G "$XDG_RUNTIME_DIR/wayland-*[0-9]" >/dev/null && compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null
}

# start_sway WIDTHxHEIGHT [CONFIG-LINE...]: sway with one output,
# HEADLESS-1, of that size, and the configuration lines given; sets
# sway_pid, WAYLAND_DISPLAY and SWAYSOCK. Everything the user reads or
# writes lies in the scratch folder, which it owns from here on.
start_sway() {
  printf 'output HEADLESS-1 resolution %s position 0 0\n' "$1" >"$scratch/sway.config"
  printf '%s\n' "${@:2}" >>"$scratch/sway.config"
  if [ -n "$made_user" ]; then chown -R "$made_user:" "$scratch"; fi
  chmod 700 "$XDG_RUNTIME_DIR"
  user_command
  "${user_command[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$scratch/sway.config" >"$scratch/sway.log" 2>&1 &
  sway_pid=$!
  stop_at_exit "$sway_pid"
  if ! wait_until 20 sockets_ready; then
    cat "$scratch/sway.log" >&2
    skip "sway did not start here (its log is above)"
  fi
  WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-*[0-9]" | head -n 1)")
  SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n 1)
  wait_until 20 as_user swaymsg -t get_version || { echo "sway does not answer" >&2; exit 1; }
  # Every check reads the output back; a compositor whose output cannot be
  # read (no shared memory for its buffers, no read format in its renderer)
  # leaves nothing to check.
  if ! wait_until 10 screenshot probe.png; then
    grep -v 'Failed to allocate buffer' "$scratch/sway.log" | tail -n 5 >&2
    skip "the output of sway cannot be read back here (the end of its log is above)"
  fi
}

# screenshot FILE [OUTPUT]: $scratch/FILE of the output OUTPUT, HEADLESS-1
# unless named.
screenshot() {
  rm -f "$scratch/$1"
  as_user grim -o "${2:-HEADLESS-1}" "$scratch/$1" 2>/dev/null
}

# start_keyboard: gives the compositor's seat one virtual keyboard that lives
# until the script ends, made before the programs under test start, as a
# real keyboard is: a program binds it when it starts and has its keymap
# before its surface can take the focus. Sets keyboard_pid. Exits 77 when
# the keyboard's program is not built.
keyboard_fd=
keys_sent=0
start_keyboard() {
  local helper="$TAZUNEKO_BUILD_DIR/tests/tazuneko_wayland_keyboard"
  [ -x "$helper" ] || skip "$helper is not built"
  cp "$helper" "$scratch/keyboard"
  mkfifo "$scratch/keys"
  user_command
  "${user_command[@]}" "$scratch/keyboard" <"$scratch/keys" >"$scratch/keyboard.out" 2>&1 &
  keyboard_pid=$!
  stop_at_exit "$keyboard_pid"
  # The keyboard reads its keys through a pipe that this shell holds open
  # for the whole script, so it never sees the end of its input early.
  exec {keyboard_fd}>"$scratch/keys"
  if ! wait_until 10 grep -q '^ready$' "$scratch/keyboard.out"; then
    cat "$scratch/keyboard.out" >&2
    echo "the virtual keyboard did not start" >&2
    exit 1
  fi
}

keys_typed() {  # count: at least COUNT keys have reached the compositor
  [ "$(grep -c '^typed ' "$scratch/keyboard.out")" -ge "$1" ]
}

# type_key NAME: types the key NAME (Return, Escape, Tab, space, a, q, the
# arrows Up, Down, Left, Right) on the keyboard of start_keyboard and waits
# until the compositor has taken its press and its release; 1 when it did
# not within 10 seconds.
type_key() {
  keys_sent=$((keys_sent + 1))
  echo "$1" >&"$keyboard_fd"
  wait_until 10 keys_typed "$keys_sent"
}

# has_keyboard_focus PID: the seat's keyboard focus, as the compositor
# reports it, is on a window of the process PID.
has_keyboard_focus() {
  local seats tree
  seats=$(as_user swaymsg -t get_seats -r) && tree=$(as_user swaymsg -t get_tree -r) || return 1
  python3 -c '
import json, sys
focus = json.loads(sys.argv[1])[0]["focus"]
def walk(node):
    if node.get("id") == focus:
        sys.exit(0 if node.get("pid") == int(sys.argv[3]) else 1)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.loads(sys.argv[2]))
sys.exit(1)' "$seats" "$tree" "$1"
}
