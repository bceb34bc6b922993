#!/bin/bash
# Tazuneko.scr under Wine and Xvfb: cross-builds the Windows program (kept in
# the build folder between runs, like its Wine prefix), then drives it with
# real X input: /s draws the scene and ends on a 5-pixel move but not on a
# 4-pixel one, and on a key; /c shows dialog 2003 and writes the choices to
# Tazuneko.ini in the Windows folder, where /s finds them; bad switches end
# with -1; and the frames it composes equal the Linux build's outside the
# caption texts. The screenshots stay in the build folder for a look.
set -u

: "${TAZUNEKO:?path of the Linux tazuneko binary}"
: "${TAZUNEKO_SOURCE_DIR:?source folder}"
: "${TAZUNEKO_BUILD_DIR:?build folder}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
display=:93
win_build=$TAZUNEKO_BUILD_DIR/windows
wine_dir=$TAZUNEKO_BUILD_DIR/wine
screenshots=$wine_dir/screenshots
make_scratch wine
started=$SECONDS

export WINEPREFIX=$wine_dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH=$wine_dir/locale
export DISPLAY=$display

# The Wine server outlives the programs it ran: it is stopped before Xvfb.
on_cleanup() {
  if [ -d "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null; fi
}

# 1. The cross build, the Japanese locale and the Wine prefix. The build runs
# at a lower priority, beside tests that time real X input.
if ! { cmake -S "$TAZUNEKO_SOURCE_DIR" -B "$win_build" -G Ninja \
         -DCMAKE_TOOLCHAIN_FILE="$TAZUNEKO_SOURCE_DIR/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release &&
       nice -n 10 cmake --build "$win_build"; } >"$scratch/build.log" 2>&1; then
  cat "$scratch/build.log" >&2
  echo "the cross build failed" >&2
  exit 1
fi
scr=$win_build/hosts/win32/Tazuneko.scr
echo "cross build: $((SECONDS - started)) s"

mkdir -p "$screenshots"
if [ ! -d "$LOCPATH/ja_JP.UTF-8" ]; then
  mkdir -p "$LOCPATH"
  localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8" || { echo "cannot make the ja_JP.UTF-8 locale" >&2; exit 1; }
fi
export LC_ALL=ja_JP.UTF-8

start_xvfb "$display" 1024x768

if [ ! -f "$WINEPREFIX/.tazuneko-ready" ]; then
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >"$scratch/wineboot.log" 2>&1
  # Without a window manager a closing window would otherwise cost 2 s.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.tazuneko-ready"
fi
echo "prefix ready: $((SECONDS - started)) s"
ini=$WINEPREFIX/drive_c/windows/Tazuneko.ini
rm -f "$ini"

# The Windows path of a folder on the Linux side.
windows_path() { echo "Z:${1//\//\\}"; }

# Starts the program with the given arguments in the background.
start_scr() {
  (cd "$win_build/hosts/win32" && exec wine "$scr" "$@") >"$scratch/scr.log" 2>&1 &
  saver_pid=$!
  stop_at_exit "$saver_pid"
}

# Waits up to $1 seconds for the program to end and sets `code` to its exit
# code, or to "still running". (Not in a command substitution: only this
# shell can wait for its own child.)
wait_exit() {  # seconds
  if wait_for_exit "$saver_pid" "$1"; then
    code=$exit_code
  else
    code="still running"
  fi
}

# Waits for a window whose name matches $1 and prints its id.
wait_window() {
  wait_for_window 30 --onlyvisible --name "$1"
}

# 2. Bad command lines end with -1 at once.
for args in "/x" "-q" "/p" "/p 0" "/p 123456789"; do
  start_scr $args
  wait_exit 10
  expect_equal "exit code of $args" 255 "$code"
done

# 3. The configuration dialog: its title, then "順番", "紫" and "表示する"
# and OK; then changes and Cancel, which writes nothing.
# Wine draws the frame itself: 3 pixels of dialog frame around the client
# area and a caption of 19 pixels above it. The dialog's base units follow
# from the client area, 179 x 185 dialog units.
open_dialog() {
  start_scr "$@"
  window=$(wait_window 'Nuvel')
  [ -n "$window" ] || { fail "no dialog window for $*"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  client_left=$((X + 3))
  client_top=$((Y + 3 + 19))
  unit_x=$(( ((WIDTH - 6) * 4 + 89) / 179 ))
  unit_y=$(( ((HEIGHT - 25) * 8 + 92) / 185 ))
  sleep 0.3
}

click_control() {  # x y width height, in dialog units
  xdotool mousemove $((client_left + (2 * $1 + $3) * unit_x / 8)) $((client_top + (2 * $2 + $4) * unit_y / 16)) click 1
  sleep 0.3
}

if open_dialog /c; then
  expect_equal "dialog title" "絵文字Nuvel　Version1.00　" "$(xdotool getwindowname "$window")"
  import -window root "$screenshots/dialog.png"
  click_control 72 22 48 18    # 順番
  click_control 39 74 21 10    # 紫
  click_control 14 105 42 12   # 表示する
  click_control 131 12 40 17   # OK
  wait_exit 5
  expect_equal "dialog exit code after OK" 2 "$code"
  expect_equal "settings after OK" "[Tazuneko] DSP=0 RGBR=255 RGBG=0 RGBB=255 COMM=1" \
    "$(tr -d '\r' <"$ini" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"
fi
if [ -f "$ini" ] && open_dialog -C; then
  cp "$ini" "$scratch/before.ini"
  click_control 16 22 48 18    # ランダム
  click_control 14 62 21 10    # 黒
  click_control 131 34 40 16   # ｷｬﾝｾﾙ
  wait_exit 5
  expect_equal "dialog exit code after Cancel" 2 "$code"
  cmp -s "$scratch/before.ini" "$ini" || fail "Cancel changed the settings file"
fi
echo "dialog runs done: $((SECONDS - started)) s"

# 4. The full-screen saver: the scene on the purple background just stored,
# not ended by a 4-pixel move, ended by a 5-pixel move; then ended by a key.

# Share of the pixels of a region of the last screenshot that have exactly
# the colour $5.
share() {  # x y width height colour
  convert "$screenshots/saver.png" -crop "$3x$4+$1+$2" +repage -fill black +opaque "$5" -fill white -opaque "$5" \
    -format '%[fx:mean]' info:
}
middle_is_purple() {
  python3 -c "import sys; sys.exit(float(sys.argv[1]) < 0.8)" "$(share 212 184 600 400 '#FF00FF')"
}
# Takes screenshots until the middle of the screen is purple, for up to 20 s:
# then the saver runs its frame loop and holds its grabs.
wait_for_purple_screen() {
  local deadline=$((SECONDS + 20))
  while import -window root "$screenshots/saver.png" && ! middle_is_purple && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.3
  done
}

xdotool mousemove 500 400
start_scr /s
window=$(wait_window '^Screen Saver$')
if [ -z "$window" ]; then
  fail "no full-screen saver window"
else
  eval "$(xdotool getwindowgeometry --shell "$window")"
  expect_equal "saver window" "0,0 1024x768" "$X,$Y ${WIDTH}x$HEIGHT"
  wait_for_purple_screen
  middle_is_purple || fail "the middle of the screen is not mostly purple"
  # The border run: white strokes along the top edge.
  python3 -c "import sys; sys.exit(float(sys.argv[1]) < 0.01)" "$(share 0 0 1024 24 white)" ||
    fail "no tiles on the top edge"
  xdotool mousemove 502 402
  wait_exit 1
  expect_equal "saver after a 4-pixel move" "still running" "$code"
  xdotool mousemove 503 402
  wait_exit 5
  expect_equal "saver after a 5-pixel move" 0 "$code"
fi

start_scr /S
window=$(wait_window '^Screen Saver$')
if [ -z "$window" ]; then
  fail "no full-screen saver window for /S"
else
  wait_for_purple_screen
  xdotool key space
  wait_exit 5
  expect_equal "saver after a key" 0 "$code"
fi
echo "saver runs done: $((SECONDS - started)) s"

# 5. The frames of both builds for the same clock and choices: equal pixel
# for pixel, except inside the boxes where the caption texts may stand (the
# font is each platform's own).
choices=(--order turn --background purple --comments)
mkdir -p "$scratch/linux" "$scratch/windows" "$scratch/xdg"
XDG_CONFIG_HOME=$scratch/xdg "$TAZUNEKO" --render 121 --size 1024x768 --clock 1000000 --every 10 \
  --frames "$scratch/linux" --trace "$scratch/trace.jsonl" "${choices[@]}" >/dev/null 2>&1 ||
  fail "the Linux render failed"
start_scr --render 121 --size 1024x768 --clock 1000000 --every 10 --frames "$(windows_path "$scratch/windows")" \
  "${choices[@]}"
wait_exit 60
  expect_equal "exit code of the Windows render" 0 "$code"
for bmp in "$scratch"/windows/*.bmp; do convert "$bmp" "${bmp%.bmp}.ppm"; done
for png in "$scratch"/linux/*.png; do convert "$png" "${png%.png}.ppm"; done
python3 - "$scratch" <<'EOF' || fail "the frames of the two builds differ"
import json, pathlib, sys

scratch = pathlib.Path(sys.argv[1])
WIDTH, HEIGHT = 1024, 768
trace = {line["frame"]: line for line in map(json.loads, (scratch / "trace.jsonl").read_text().splitlines())}

def pixels(path):
    data = path.read_bytes()
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6" and int(fields[1]) == WIDTH and int(fields[2]) == HEIGHT, path
    return fields[4]

def caption_boxes(state):
    # Where a name (at most 10 bytes) and a comment (at most 46 bytes) of
    # 16-pixel text can stand in this frame, with a margin for the font.
    if state["phase"] == 0:
        return []
    name_top = state["captionY"] - 20
    comment = (WIDTH // 2 - 96 - 4, HEIGHT // 2 + 120 - 4, WIDTH // 2 - 96 + 23 * 16 + 8, HEIGHT // 2 + 120 + 28)
    return [(state["captionX"] - 4, name_top - 4, state["captionX"] + 5 * 16 + 8, name_top + 28 + 20), comment]

bad = 0
phases = set()
for linux in sorted((scratch / "linux").glob("frame-*.ppm")):
    frame = int(linux.stem.split("-")[1])
    windows = scratch / "windows" / linux.name
    if not windows.exists():
        print(f"frame {frame}: missing from the Windows build")
        bad += 1
        continue
    a, b = pixels(linux), pixels(windows)
    boxes = caption_boxes(trace[frame])
    phases.add(trace[frame]["phase"])
    outside = inside = 0
    row_bytes = WIDTH * 3
    for y in range(HEIGHT):
        row_a, row_b = a[y * row_bytes:(y + 1) * row_bytes], b[y * row_bytes:(y + 1) * row_bytes]
        if row_a == row_b:
            continue
        for x in range(WIDTH):
            if row_a[3 * x:3 * x + 3] == row_b[3 * x:3 * x + 3]:
                continue
            if any(l <= x < r and t <= y < btm for l, t, r, btm in boxes):
                inside += 1
            else:
                outside += 1
    print(f"frame {frame}: phase {trace[frame]['phase']}, {outside} differing pixels outside the captions, {inside} inside")
    bad += outside > 0
if phases != {0, 1, 2}:
    print(f"the frames compared cover the phases {sorted(phases)}, not all three")
    bad += 1
sys.exit(1 if bad else 0)
EOF

echo "Wine job: $((SECONDS - started)) s"
finish "all checks passed"
