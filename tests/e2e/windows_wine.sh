#!/bin/bash
# Tazuneko.scr under Wine and Xvfb: cross-builds the Windows program (kept in
# the build folder between runs, like its Wine prefix), then drives it with
# real X input: /c shows dialog 2003 with its Japanese title under an English
# and a Japanese locale and writes the choices to the user's own
# %APPDATA%\Tazuneko\Tazuneko.ini, never to the Windows folder, reading an
# old file there while the user has none; /s draws the scene and ends on a
# 5-pixel move but not on a 4-pixel one, on a key, and on a suspend but not
# on a battery-status change; bad switches end with -1; the screen shows
# its frames exactly, copied a changed rectangle at a time, also once a
# window that covered part of it went away; the frames it composes equal the
# Linux build's outside the caption texts, and its own frames under an
# English locale. The resources read back from the file
# (name, version, manifest, icon sizes, no debug sections), and the ZIP and
# the per-user installer, installed and uninstalled silently, are checked
# too. The screenshots stay in the build folder for a look.
set -u

: "${TAZUNEKO:?path of the Linux tazuneko binary}"
: "${TAZUNEKO_SOURCE_DIR:?source folder}"
: "${TAZUNEKO_BUILD_DIR:?build folder}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
win_build=$TAZUNEKO_BUILD_DIR/windows
wine_dir=$TAZUNEKO_BUILD_DIR/wine
screenshots=$wine_dir/screenshots
make_scratch wine
started=$SECONDS

export WINEPREFIX=$wine_dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH=$wine_dir/locale

# The Windows path of a folder on the Linux side.
windows_path() { echo "Z:${1//\//\\}"; }

# The Wine server outlives the programs it ran: it is stopped before Xvfb.
on_cleanup() {
  if [ -d "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null; fi
}

# 1. The cross build, the Japanese locale and the Wine prefix. The build runs
# at a lower priority, beside tests that time real X input.
# The pictures of the icon and the help document come from the Linux build.
if ! { cmake -S "$TAZUNEKO_SOURCE_DIR" -B "$win_build" -G Ninja \
         -DCMAKE_TOOLCHAIN_FILE="$TAZUNEKO_SOURCE_DIR/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
         -DTAZUNEKO_HOST_BUILD_DIR="$TAZUNEKO_BUILD_DIR" &&
       nice -n 10 cmake --build "$win_build" && nice -n 10 cmake --build "$win_build" --target package; } \
     >"$scratch/build.log" 2>&1; then
  cat "$scratch/build.log" >&2
  echo "the cross build failed" >&2
  exit 1
fi
scr=$win_build/hosts/win32/Tazuneko.scr
version=$(sed -n 's/^project(Tazuneko VERSION \([0-9.]*\).*/\1/p' "$TAZUNEKO_SOURCE_DIR/CMakeLists.txt")
python3 "$TAZUNEKO_SOURCE_DIR/tests/e2e/windows_resources.py" "$scr" "$version" "$TAZUNEKO_SOURCE_DIR/LICENSE" ||
  fail "the resources of Tazuneko.scr"
# The stand-in for the system's power events, which also reads message boxes.
probe=$win_build/windows_probe.exe
x86_64-w64-mingw32-g++ -O1 -static -o "$probe" "$TAZUNEKO_SOURCE_DIR/tests/e2e/windows_probe.cpp" -lgdi32 ||
  { echo "cannot build the probe" >&2; exit 1; }
# The wall clock that stands still in the saver's process, for comparing its
# frames on the screen with a render's.
fixed_clock=$win_build/windows_fixed_clock.so
g++ -std=c++20 -O1 -shared -fPIC -o "$fixed_clock" "$TAZUNEKO_SOURCE_DIR/tests/e2e/windows_fixed_clock.cpp" -ldl ||
  { echo "cannot build the fixed clock" >&2; exit 1; }
echo "cross build: $((SECONDS - started)) s"

mkdir -p "$screenshots"
# The Japanese locale makes code page 932 the system's; the English one 1252.
for locale in ja_JP en_US; do
  if [ ! -d "$LOCPATH/$locale.UTF-8" ]; then
    mkdir -p "$LOCPATH"
    localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8" ||
      { echo "cannot make the $locale.UTF-8 locale" >&2; exit 1; }
  fi
done
export LC_ALL=ja_JP.UTF-8

start_xvfb 1024x768

if [ ! -f "$WINEPREFIX/.tazuneko-ready" ]; then
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >"$scratch/wineboot.log" 2>&1
  # Without a window manager a closing window would otherwise cost 2 s.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.tazuneko-ready"
fi
# The Japanese fonts of the dialog and of the captions, as a Windows with its
# Japanese fonts installed has them, whatever the locale: Wine itself would
# only find a Japanese font for them under a Japanese locale.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"ＭＳ Ｐゴシック"="IPAPGothic"\r\n"ＭＳ ゴシック"="IPAGothic"\r\n' |
  iconv -f UTF-8 -t UTF-16 >"$scratch/fonts.reg"
wine regedit /S "$(windows_path "$scratch/fonts.reg")" >/dev/null 2>&1
echo "prefix ready: $((SECONDS - started)) s"
# The user's own settings file, and the one earlier versions kept in the
# Windows folder.
ini=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Tazuneko/Tazuneko.ini
old_ini=$WINEPREFIX/drive_c/windows/Tazuneko.ini
rm -f "$ini" "$old_ini"

# The settings file's lines on one line.
settings_of() {  # file
  tr -d '\r' <"$1" 2>/dev/null | tr '\n' ' ' | sed 's/ $//'
}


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

# With no settings file anywhere, Return (OK is the default button) writes
# the defaults to the user's file; the dialog reads the same under an English
# locale, where the system's code page has no Japanese.
for locale in en_US ja_JP; do
  rm -f "$ini"
  # Away from the dialog, whose buttons light up under the pointer.
  xdotool mousemove 1000 700
  LC_ALL=$locale.UTF-8 open_dialog /c || continue
  expect_equal "dialog title under $locale" "絵文字Nuvel　Version1.00　" "$(xdotool getwindowname "$window")"
  # The client area (Wine draws the frame, whose close box differs by a
  # pixel or two), once two screenshots in a row agree: the dialog has then
  # drawn all its controls.
  for _ in $(seq 20); do
    import -window root -crop "$((WIDTH - 6))x$((HEIGHT - 25))+$client_left+$client_top" +repage \
      "ppm:$scratch/dialog.ppm"
    cmp -s "$scratch/dialog.ppm" "$scratch/dialog-$locale.ppm" && break
    mv "$scratch/dialog.ppm" "$scratch/dialog-$locale.ppm"
    sleep 0.3
  done
  convert "$scratch/dialog-$locale.ppm" "$screenshots/dialog-$locale.png"
  xdotool key Return
  wait_exit 5
  expect_equal "dialog exit code after Return under $locale" 2 "$code"
  expect_equal "settings after Return under $locale" "[Tazuneko] DSP=1 RGBR=0 RGBG=0 RGBB=0 COMM=0" "$(settings_of "$ini")"
  [ -e "$old_ini" ] && fail "the dialog wrote into the Windows folder under $locale"
done
# Under the English locale the dialog speaks English, its title aside.
differing=$(compare -metric AE "$screenshots/dialog-en_US.png" "$screenshots/dialog-ja_JP.png" null: 2>&1)
[ "${differing:-0}" != 0 ] || fail "the dialog under en_US shows the Japanese texts"

# Without the Japanese face the template names, as on an English Windows
# without its Japanese fonts, the dialog takes another installed face that
# has the Japanese characters (here one of the system's, by Wine's list), so
# that its texts read instead of showing as boxes: its screenshot is kept
# beside the others for a look.
wine reg delete 'HKCU\Software\Wine\Fonts\Replacements' /f >/dev/null 2>&1
wineserver -w
rm -f "$ini"
xdotool mousemove 1000 700
if LC_ALL=ja_JP.UTF-8 open_dialog /c; then
  for _ in $(seq 20); do
    import -window root -crop "$((WIDTH - 6))x$((HEIGHT - 25))+$client_left+$client_top" +repage \
      "ppm:$scratch/dialog.ppm"
    cmp -s "$scratch/dialog.ppm" "$scratch/dialog-no-face.ppm" && break
    mv "$scratch/dialog.ppm" "$scratch/dialog-no-face.ppm"
    sleep 0.3
  done
  convert "$scratch/dialog-no-face.ppm" "$screenshots/dialog-ja_JP-no-replacement.png"
  # With its frame, whose caption shows the title.
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$screenshots/dialog-ja_JP-no-replacement-window.png"
  expect_equal "dialog title without the font replacement" "絵文字Nuvel　Version1.00　" \
    "$(xdotool getwindowname "$window")"
  xdotool key Escape
  wait_exit 5
  expect_equal "dialog exit code without the font replacement" 2 "$code"
fi
wine regedit /S "$(windows_path "$scratch/fonts.reg")" >/dev/null 2>&1
wineserver -w

# An old file in the Windows folder is what the dialog shows while the user
# has no file of their own; OK then makes the user's file and leaves the old
# one alone.
rm -f "$ini"
printf '[Tazuneko]\r\nDSP=0\r\nRGBR=0\r\nRGBG=0\r\nRGBB=255\r\nCOMM=1\r\n' >"$old_ini"
cp "$old_ini" "$scratch/old.ini"
if open_dialog /c; then
  xdotool key Return
  wait_exit 5
  expect_equal "settings taken from the Windows folder" "[Tazuneko] DSP=0 RGBR=0 RGBG=0 RGBB=255 COMM=1" \
    "$(settings_of "$ini")"
  cmp -s "$scratch/old.ini" "$old_ini" || fail "OK changed the file in the Windows folder"
fi
rm -f "$old_ini"

# Where the user's settings folder cannot be made, OK says so in a message
# box with the file and the reason, and the dialog then ends as always.
rm -f "$ini"
mv "${ini%/*}" "$scratch/settings-folder"
touch "${ini%/*}"
if open_dialog /c; then
  xdotool key Return
  message=
  for _ in $(seq 50); do
    message=$(wine "$probe" message 2>/dev/null) && break
    sleep 0.1
  done
  windows_ini='C:\users\'"$(id -un)"'\AppData\Roaming\Tazuneko\Tazuneko.ini'
  case $message in
    設定を保存できませんでした。*"$windows_ini"*理由:\ ?*) ;;
    *) fail "no message box with the file and the reason after a failed save: [$message]" ;;
  esac
  import -window root "$screenshots/not-saved.png"
  xdotool key Return
  wait_exit 5
  expect_equal "dialog exit code after a failed save" 2 "$code"
fi
rm -f "${ini%/*}"
mv "$scratch/settings-folder" "${ini%/*}"

if open_dialog /c; then
  click_control 72 22 48 18    # 順番
  click_control 39 74 21 10    # 紫
  click_control 14 105 42 12   # 表示する
  click_control 131 12 40 17   # OK
  wait_exit 5
  expect_equal "dialog exit code after OK" 2 "$code"
  expect_equal "settings after OK" "[Tazuneko] DSP=0 RGBR=255 RGBG=0 RGBB=255 COMM=1" "$(settings_of "$ini")"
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
# A change of battery status or of a power setting leaves the saver running;
# the suspend ends it.
start_scr /s
window=$(wait_window '^Screen Saver$')
if [ -z "$window" ]; then
  fail "no full-screen saver window for the power events"
else
  wait_for_purple_screen
  for event in 0x000A 0x8013; do
    wine "$probe" power "$event" || fail "cannot post power event $event"
    wait_exit 1
    expect_equal "saver after power event $event" "still running" "$code"
  done
  wine "$probe" power 0x0004 || fail "cannot post the suspend"
  wait_exit 5
  expect_equal "saver after the suspend" 0 "$code"
fi
# 4b. The screen shows the saver's frames exactly, though each frame copies
# only what changed, also once a window that covered part of the saver went
# away. The wall clock of the saver's process stands still (the preloaded
# fixed clock), so that its frames are those of a render whose simulated
# clock stands still too: stopped after many frames, the screen must equal
# one of the frames the render could have reached by then.
clock=1000001  # a clock whose seed starts the first picture after 52 frames
printf '[Tazuneko]\r\nDSP=0\r\nRGBR=255\r\nRGBG=0\r\nRGBB=255\r\nCOMM=1\r\n' >"$ini"
xdotool mousemove 500 400
started_at=${EPOCHREALTIME/[.,]/}
LD_PRELOAD=$fixed_clock TAZUNEKO_FIXED_CLOCK=$clock start_scr /s
window=$(wait_window '^Screen Saver$')
cover_shows() {
  import -window root "$screenshots/saver.png" && [ "$(share 312 234 400 300 '#00FF00')" = 1 ]
}
cover_gone() {
  import -window root "$screenshots/saver.png" && [ "$(share 0 0 1024 768 '#00FF00')" = 0 ]
}
many_frames() {
  [ "$(wc -l <"$scratch/frames")" -ge 60 ]
}
if [ -z "$window" ]; then
  fail "no full-screen saver window for the frame check"
else
  wait_for_purple_screen
  # A window of another program over part of the saver, never active, so
  # that the saver runs on beneath it.
  wine "$probe" cover 312 234 400 300 &
  cover_pid=$!
  stop_at_exit "$cover_pid"
  wait_until 20 cover_shows || fail "the cover window does not show over the saver"
  kill "$cover_pid"
  wait "$cover_pid" 2>/dev/null
  wait_until 20 cover_gone || fail "the screen still shows the cover once it went"
  # Many frames on, as DAMAGE counts them, the saver stops.
  stdbuf -oL "$TAZUNEKO_BUILD_DIR/tests/tazuneko_frame_counter" 60 >"$scratch/frames" &
  counter_pid=$!
  stop_at_exit "$counter_pid"
  wait_until 60 many_frames || fail "the saver showed only $(wc -l <"$scratch/frames") frames in a minute"
  kill -STOP "$saver_pid"
  kill "$counter_pid"
  # A frame's timer comes 90 ms after the paint before it at the earliest.
  reachable=$(((${EPOCHREALTIME/[.,]/} - started_at) / 85000 + 1))
  # The screen holds all the saver sent once two screenshots agree.
  import -window root -depth 8 "rgb:$scratch/stopped.rgb"
  for _ in $(seq 20); do
    import -window root -depth 8 "rgb:$scratch/again.rgb"
    cmp -s "$scratch/stopped.rgb" "$scratch/again.rgb" && break
    mv "$scratch/again.rgb" "$scratch/stopped.rgb"
  done
  convert -size 1024x768 -depth 8 "rgb:$scratch/stopped.rgb" "$screenshots/saver-stopped.png"
  kill -CONT "$saver_pid"
  xdotool key space
  wait_exit 5
  expect_equal "saver after the frame check" 0 "$code"
  mkdir -p "$scratch/reachable"
  start_scr --render "$reachable" --size 1024x768 --clock "$clock" --fps 1000 \
    --frames "$(windows_path "$scratch/reachable")"
  wait_exit 60
  expect_equal "exit code of the render of the reachable frames" 0 "$code"
  python3 - "$scratch/stopped.rgb" "$scratch/reachable" <<'EOF' || fail "the screen shows none of the saver's frames"
import pathlib, sys

WIDTH, HEIGHT = 1024, 768
ROW = WIDTH * 3
screen = pathlib.Path(sys.argv[1]).read_bytes()

def rgb(bmp):
    # A 24-bit bottom-up BMP in BGR order, its rows of 3072 bytes unpadded.
    data = bmp.read_bytes()[54:]
    pixels = bytearray(b"".join(data[y * ROW:(y + 1) * ROW] for y in reversed(range(HEIGHT))))
    pixels[0::3], pixels[2::3] = pixels[2::3], pixels[0::3]
    return bytes(pixels)

closest = None
for bmp in sorted(pathlib.Path(sys.argv[2]).glob("frame-*.bmp")):
    frame = rgb(bmp)
    if frame == screen:
        print(f"the screen shows {bmp.stem}")
        sys.exit(0)
    differing = sum(frame[y * ROW:(y + 1) * ROW] != screen[y * ROW:(y + 1) * ROW] for y in range(HEIGHT))
    if closest is None or differing < closest[0]:
        closest = (differing, bmp.stem)
print(f"the screen equals none of the frames; the closest, {closest[1]}, differs in {closest[0]} rows")
sys.exit(1)
EOF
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
# The captions are code-page-932 bytes drawn as UTF-16: under an English
# locale the frames, captions included, are the very same; and they land in
# a folder whose Japanese name that locale's code page cannot hold.
english_frames=$scratch/英語の絵
LC_ALL=en_US.UTF-8 start_scr --render 121 --size 1024x768 --clock 1000000 --every 10 \
  --frames "$(windows_path "$english_frames")" "${choices[@]}"
wait_exit 60
expect_equal "exit code of the Windows render under en_US" 0 "$code"
for bmp in "$scratch"/windows/*.bmp; do
  cmp -s "$bmp" "$english_frames/${bmp##*/}" || fail "${bmp##*/} differs under en_US"
done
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

# 6. The packages: the ZIP holds the program, its help and pictures, the
# licence and the read-me; the installer's silent form puts the same files
# under the user's own folder with an uninstall entry, and leaves the current
# screen saver alone; its uninstaller takes everything away but the settings.
zip=$win_build/Tazuneko-$version-win64.zip
setup=$win_build/Tazuneko-$version-setup.exe
expected_files="Tazuneko.scr LICENSE.txt README.txt help/Tazuneko.html help/Tazuneko.en.html help/tazuneko.css help/gallery/emoji-00.png help/gallery/emoji-32.png"
for file in $expected_files; do
  unzip -l "$zip" "Tazuneko/$file" >/dev/null 2>&1 || fail "the ZIP has no $file"
done
grep -q '%APPDATA%\\Tazuneko\\Tazuneko.ini' "$win_build/hosts/win32/help/Tazuneko.html" ||
  fail "the Windows help document does not name the settings file"
grep -q -e '~/.config' -e 'xscreensaver' "$win_build/hosts/win32/help/Tazuneko.html" &&
  fail "the Windows help document speaks of the Linux setup"
grep -q '%APPDATA%\\Tazuneko\\Tazuneko.ini' "$win_build/hosts/win32/help/Tazuneko.en.html" ||
  fail "the English Windows help document does not name the settings file"
grep -q -e '~/.config' -e 'xscreensaver' "$win_build/hosts/win32/help/Tazuneko.en.html" &&
  fail "the English Windows help document speaks of the Linux setup"

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tazuneko'
desktop_key='HKCU\Control Panel\Desktop'
registry_value() {  # key value
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z]* *//p"
}
installed=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Tazuneko
windows_installed='C:\users\'"$(id -un)"'\AppData\Local\Programs\Tazuneko'
# Runs the uninstaller as the system's list of apps does, by the command its
# entry names, and waits for it: it goes on in a copy of itself.
uninstall() {
  local command
  command=$(registry_value "$uninstall_key" UninstallString)
  [ -n "$command" ] || { fail "no uninstall command"; return; }
  wine "${command//\"/}" /S
  wineserver -w
}
# Another screen saver, switched off, is current before the install.
wine reg add "$desktop_key" /v SCRNSAVE.EXE /t REG_SZ /d 'C:\windows\system32\other.scr' /f >/dev/null 2>&1
wine reg add "$desktop_key" /v ScreenSaveActive /t REG_SZ /d 0 /f >/dev/null 2>&1
rm -rf "$installed"

# Through its pages: the box that makes Tazuneko the current screen saver is
# ticked by a click, and the uninstall puts back the screen saver it replaced,
# switched off as it was.
wine "$setup" >/dev/null 2>&1 &
setup_pid=$!
stop_at_exit "$setup_pid"
window=$(wait_for_window 30 --onlyvisible --name 'Tazuneko')
if [ -z "$window" ]; then
  fail "no installer window"
else
  eval "$(xdotool getwindowgeometry --shell "$window")"
  sleep 1
  xdotool key Return                                      # the licence: agree
  sleep 1
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$screenshots/installer-components.png"
  xdotool mousemove $((X + 217)) $((Y + 185)) click 1     # いまのスクリーンセーバーにする
  sleep 0.5
  xdotool key Return                                      # the components: next
  sleep 1
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$screenshots/installer-folder.png"
  xdotool key Return                                      # the folder: install
  sleep 3
  xdotool key Return                                      # done: close
  wait_for_exit "$setup_pid" 20 || fail "the installer did not end"
  wineserver -w
  expect_equal "current screen saver after the ticked install" "$windows_installed\Tazuneko.scr" \
    "$(registry_value "$desktop_key" SCRNSAVE.EXE)"
  expect_equal "screen saver switched on" 1 "$(registry_value "$desktop_key" ScreenSaveActive)"
  uninstall
  expect_equal "current screen saver after its uninstall" 'C:\windows\system32\other.scr' \
    "$(registry_value "$desktop_key" SCRNSAVE.EXE)"
  expect_equal "screen saver switch after its uninstall" 0 "$(registry_value "$desktop_key" ScreenSaveActive)"
fi
wine reg delete "$desktop_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1

# Silently, with the defaults: the same files and entry, the current screen
# saver left alone.
rm -rf "$installed"
wine "$setup" /S
wineserver -w
for file in $expected_files Uninstall.exe; do
  [ -f "$installed/$file" ] || fail "the installer did not put $file in place"
done
cmp -s "$scr" "$installed/Tazuneko.scr" || fail "the installed Tazuneko.scr is not the one built"
expect_equal "uninstall entry's name" "Tazuneko" "$(registry_value "$uninstall_key" DisplayName)"
expect_equal "uninstall entry's version" "$version" "$(registry_value "$uninstall_key" DisplayVersion)"
expect_equal "uninstall entry's command" "\"$windows_installed\\Uninstall.exe\"" \
  "$(registry_value "$uninstall_key" UninstallString)"
expect_equal "current screen saver after a silent install" "" "$(registry_value "$desktop_key" SCRNSAVE.EXE)"
size=$(registry_value "$uninstall_key" EstimatedSize)
[ -n "$size" ] && [ $((size)) -gt 100 ] || fail "the uninstall entry's size in KiB: \"$size\""
python3 - "$setup" <<'VERSION' || fail "the installer carries no version information of its own"
import sys
image = open(sys.argv[1], "rb").read()
sys.exit(0 if all(text.encode("utf-16-le") in image for text in ("ProductName", "Tazuneko installer")) else 1)
VERSION
uninstall
[ -e "$installed" ] && fail "the uninstaller left $(find "$installed" | head -n 3 | tr '\n' ' ')"
expect_equal "uninstall entry after the uninstall" "" "$(registry_value "$uninstall_key" DisplayName)"
[ -f "$ini" ] || fail "the uninstaller removed the settings file"

echo "Wine job: $((SECONDS - started)) s"
finish "all checks passed"
