#!/usr/bin/env bash
# The saver in hostile surroundings: no fonts (or no Japanese one), no help
# document beside the binary, $HOME unset or unwritable, $XDG_CONFIG_HOME
# naming a file, a settings file of 100 MB. In each it must render frames in
# which a caption shows and exit 0 without hanging, and the live window must
# start, keep running and end cleanly under Xvfb.
set -u
tazuneko="${TAZUNEKO:?path of the tazuneko binary}"
scratch=$(mktemp -d /tmp/tazuneko-hostile-XXXXXX)
failures=0
xvfb_pid=
saver_pid=
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  chmod -R u+w "$scratch" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The surroundings, each a list of environment changes for `env`.
mkdir -p "$scratch/no-fonts" "$scratch/fontconfig-cache" "$scratch/runtime" "$scratch/home/.config"
chmod 700 "$scratch/runtime"
cat >"$scratch/no-fonts.conf" <<EOF
<?xml version="1.0"?>
<fontconfig><dir>$scratch/no-fonts</dir><cachedir>$scratch/fontconfig-cache</cachedir></fontconfig>
EOF
latin_fonts=$(fc-list : file 2>/dev/null | grep -v -i -E 'ipa|noto.*cjk|takao|vlgothic|droid' | head -n 1 | sed 's/: *$//')
cat >"$scratch/latin-fonts.conf" <<EOF
<?xml version="1.0"?>
<fontconfig><dir>$(dirname "${latin_fonts:-/nonexistent/font}")</dir><cachedir>$scratch/fontconfig-cache</cachedir></fontconfig>
EOF
mkdir -p "$scratch/bare"
cp "$tazuneko" "$scratch/bare/tazuneko"
mkdir -p "$scratch/read-only-home"
chmod 500 "$scratch/read-only-home"
echo "not a folder" >"$scratch/config-file"
mkdir -p "$scratch/big"
{
  printf '[Tazuneko]\nRGBR=255\nRGBG=255\nRGBB=255\n'
  yes 'DSP=0' | head -c 100000000
} >"$scratch/big/Tazuneko.ini"

cases=(
  "no fonts|FONTCONFIG_FILE=$scratch/no-fonts.conf"
  "no Japanese font|FONTCONFIG_FILE=$scratch/latin-fonts.conf"
  "no help document|BINARY=$scratch/bare/tazuneko"
  "HOME unset|-u HOME -u XDG_CONFIG_HOME"
  "HOME unwritable|-u XDG_CONFIG_HOME HOME=$scratch/read-only-home"
  "HOME on a read-only file system|-u XDG_CONFIG_HOME HOME=/proc"
  "XDG_CONFIG_HOME is a file|XDG_CONFIG_HOME=$scratch/config-file"
  "settings file of 100 MB|XDG_CONFIG_HOME=$scratch/big"
  "all at once|-u HOME FONTCONFIG_FILE=$scratch/no-fonts.conf XDG_CONFIG_HOME=$scratch/config-file BINARY=$scratch/bare/tazuneko"
)

# Splits a case into its binary and its env arguments (unsets first).
case_binary() { grep -o 'BINARY=[^ ]*' <<<"$1" | cut -d= -f2 || true; }
case_env() { sed 's/BINARY=[^ ]*//' <<<"$1"; }

# Every surrounding starts from a clean settings folder, runtime folder and
# no inherited display.
base_env=(-u DISPLAY -u XSCREENSAVER_WINDOW "XDG_CONFIG_HOME=$scratch/home/.config" "XDG_RUNTIME_DIR=$scratch/runtime")

for entry in "${cases[@]}"; do
  name="${entry%%|*}"
  changes="${entry#*|}"
  binary=$(case_binary "$changes")
  binary="${binary:-$tazuneko}"
  read -r -a extra <<<"$(case_env "$changes")"
  trace="$scratch/trace.jsonl"
  rm -f "$trace"
  status=0
  timeout 120 env "${base_env[@]}" env "${extra[@]}" "$binary" --render 120 --size 320x240 --clock 1700000000 \
    --comments --trace "$trace" >"$scratch/render.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    fail "$name: --render exited $status"
    tail -n 20 "$scratch/render.log" >&2
    continue
  fi
  [ "$(wc -l <"$trace")" -eq 120 ] || fail "$name: the trace does not hold 120 frames"
  grep -q '"phase": 1' "$trace" || fail "$name: no frame showed a picture with its caption"
  # Whatever stands in for the settings, the saver runs on the defaults.
  head -n 1 "$trace" | grep -q '"currentColour": \[0, 0, 0\]' || fail "$name: the background is not the default black"
  echo "ok: $name (render)"
done

# The live window, where a live host and Xvfb are there.
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: the live window is not tried" >&2
  exit $((failures > 0))
fi
Xvfb :52 -screen 0 640x480x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  DISPLAY=:52 xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=:52 xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on :52" >&2; exit 1; }

for entry in "${cases[@]}"; do
  name="${entry%%|*}"
  changes="${entry#*|}"
  binary=$(case_binary "$changes")
  binary="${binary:-$tazuneko}"
  read -r -a extra <<<"$(case_env "$changes")"
  env "${base_env[@]}" DISPLAY=:52 env "${extra[@]}" "$binary" --window --comments >"$scratch/live.log" 2>&1 &
  saver_pid=$!
  sleep 4
  if ! kill -0 "$saver_pid" 2>/dev/null; then
    status=0
    wait "$saver_pid" || status=$?
    fail "$name: the live window ended by itself (exit $status)"
    tail -n 20 "$scratch/live.log" >&2
    saver_pid=
    continue
  fi
  kill -TERM "$saver_pid"
  ended=
  for _ in $(seq 50); do
    kill -0 "$saver_pid" 2>/dev/null || { ended=1; break; }
    sleep 0.1
  done
  if [ -z "$ended" ]; then
    fail "$name: the live window did not end within 5 s of SIGTERM"
    kill -KILL "$saver_pid" 2>/dev/null
  fi
  status=0
  wait "$saver_pid" || status=$?
  saver_pid=
  [ "$status" -eq 0 ] || fail "$name: the live window exited $status"
  echo "ok: $name (live)"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all passed"
