#!/usr/bin/env bash
# The saver in hostile surroundings: no fonts (or no Japanese one), no help
# document beside the binary, $HOME unset or unwritable, $XDG_CONFIG_HOME
# naming a file, a settings file of 100 MB. In each it must render frames in
# which a caption shows and exit 0 without hanging, and the live window must
# start, keep running and end cleanly under Xvfb.
set -u
tazuneko="${TAZUNEKO:?path of the tazuneko binary}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
make_scratch hostile
# The read-only home must be writable again for the scratch folder to go.
on_cleanup() {
  chmod -R u+w "$scratch" 2>/dev/null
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
cp "$(dirname "$(readlink -f "$tazuneko")")"/tazuneko-*.so "$scratch/bare/"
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

# Sets name, binary and extra (the env arguments) from one entry of cases.
read_case() {
  name="${1%%|*}"
  local changes="${1#*|}"
  binary=$(case_binary "$changes")
  binary="${binary:-$tazuneko}"
  read -r -a extra <<<"$(case_env "$changes")"
}

# Every surrounding starts from a clean settings folder, runtime folder and
# no inherited display.
base_env=(-u DISPLAY -u XSCREENSAVER_WINDOW "XDG_CONFIG_HOME=$scratch/home/.config" "XDG_RUNTIME_DIR=$scratch/runtime")

for entry in "${cases[@]}"; do
  read_case "$entry"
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
  # Without a Japanese font one warning names what is missing and where it is.
  warnings=$(grep -c 'no installed font has Japanese glyphs.*fonts-ipafont-gothic' "$scratch/render.log" || true)
  case $name in
    "no fonts" | "no Japanese font" | "all at once") expect_equal "$name: font warnings" 1 "$warnings" ;;
    *) expect_equal "$name: font warnings" 0 "$warnings" ;;
  esac
  grep -q '"phase": 1' "$trace" || fail "$name: no frame showed a picture with its caption"
  # Whatever stands in for the settings, the saver runs on the defaults.
  head -n 1 "$trace" | grep -q '"currentColour": \[0, 0, 0\]' || fail "$name: the background is not the default black"
  echo "ok: $name (render)"
done

# The live window, where a live host and Xvfb are there. Without Xvfb the
# failures of the renders still fail the test; else half of it is untried,
# and it shows as skipped.
if ! command -v Xvfb >/dev/null; then
  [ "$failures" -eq 0 ] || finish
  skip "Xvfb is not installed: the live window is not tried"
fi
start_xvfb 640x480

for entry in "${cases[@]}"; do
  read_case "$entry"
  env "${base_env[@]}" DISPLAY="$DISPLAY" env "${extra[@]}" "$binary" --window --comments >"$scratch/live.log" 2>&1 &
  saver_pid=$!
  stop_at_exit "$saver_pid"
  sleep 4
  if ! kill -0 "$saver_pid" 2>/dev/null; then
    status=0
    wait "$saver_pid" || status=$?
    fail "$name: the live window ended by itself (exit $status)"
    tail -n 20 "$scratch/live.log" >&2
    continue
  fi
  kill -TERM "$saver_pid"
  if wait_for_exit "$saver_pid" 5; then
    status=$exit_code
  else
    fail "$name: the live window did not end within 5 s of SIGTERM"
    kill -KILL "$saver_pid" 2>/dev/null
    status=0
    wait "$saver_pid" || status=$?
  fi
  [ "$status" -eq 0 ] || fail "$name: the live window exited $status"
  echo "ok: $name (live)"
done

finish
