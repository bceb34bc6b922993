#!/bin/bash
# The settings dialog under Xvfb, driven by real X input: its title, the
# choices OK writes, Escape, a hand-edited settings file, the help button, an
# owner window, the arrow keys within a group, clicks beside a radio
# button's text and what the dialog tells the window manager.
set -u

: "${TAZUNEKO:?path of the tazuneko binary}"
test_window=${TAZUNEKO_BUILD_DIR:?path of the build folder}/tests/tazuneko_test_window
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
make_scratch dialog
start_xvfb 1024x768

# Starts the dialog with the given arguments and a settings folder of its own,
# and waits for its window; sets window, left, top, unit_x and unit_y.
open_dialog() {
  local config=$1
  shift
  XDG_CONFIG_HOME=$config "$TAZUNEKO" "$@" >"$scratch/dialog.log" 2>&1 &
  dialog_pid=$!
  stop_at_exit "$dialog_pid"
  window=$(wait_for_window 30 --all --onlyvisible --pid "$dialog_pid" --name 'Nuvel')
  if [ -z "$window" ]; then
    fail "no dialog window for $*: $(process_ended "$dialog_pid" && echo "the program ended" || echo "the program still runs"); its output: $(cat "$scratch/dialog.log")"
    return 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$window")"
  left=$X
  top=$Y
  # The base units of the dialog font, from the 179 x 185 dialog units the
  # window measures.
  unit_x=$(( (WIDTH * 4 + 89) / 179 ))
  unit_y=$(( (HEIGHT * 8 + 92) / 185 ))
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.3
}

# Pixel position on the screen of a point given in dialog units.
screen_x() { echo $(( left + ($1 * unit_x + 2) / 4 )); }
screen_y() { echo $(( top + ($1 * unit_y + 4) / 8 )); }

# open_owner_window GEOMETRY [OPTION...]: a test window of this script's own;
# sets owner_window_pid and owner_window, its id (empty when none showed).
open_owner_window() {
  "$test_window" "$@" >"$scratch/owner-id" &
  owner_window_pid=$!
  stop_at_exit "$owner_window_pid"
  wait_until 20 test -s "$scratch/owner-id"
  owner_window=$(cat "$scratch/owner-id")
}

# Clicks the middle of a control given by its dialog-unit rectangle.
click_control() {  # x y width height
  local px=$(( left + ((2 * $1 + $3) * unit_x + 4) / 8 ))
  local py=$(( top + ((2 * $2 + $4) * unit_y + 8) / 16 ))
  xdotool mousemove "$px" "$py" click 1
  sleep 0.2
}

# Clicks the indicator of a radio button, at the left end of its rectangle.
click_radio() {  # x y width height
  local px=$(( $(screen_x "$1") + 7 ))
  local py=$(( top + ((2 * $2 + $4) * unit_y + 8) / 16 ))
  xdotool mousemove "$px" "$py" click 1
  sleep 0.2
}

# Clicks a radio button two pixels inside the right end of its rectangle,
# right of its text.
click_radio_right() {  # x y width height
  local px=$(( $(screen_x $(( $1 + $3 ))) - 2 ))
  local py=$(( top + ((2 * $2 + $4) * unit_y + 8) / 16 ))
  xdotool mousemove "$px" "$py" click 1
  sleep 0.2
}

# Waits for the dialog to end and sets exit_code ("still running" when it
# does not end, and is then stopped).
wait_for_dialog() {
  if ! wait_for_exit "$dialog_pid" 5; then
    kill "$dialog_pid"
    wait "$dialog_pid" 2>/dev/null
    exit_code="still running"
  fi
  dialog_pid=
}

# Mean brightness (0 to 1) of a control's rectangle on the screen.
brightness() {  # x y width height
  import -window root "$scratch/screen.png"
  local px py pw ph
  px=$(screen_x "$1"); py=$(screen_y "$2")
  pw=$(( ($3 * unit_x + 2) / 4 )); ph=$(( ($4 * unit_y + 4) / 8 ))
  convert "$scratch/screen.png" -crop "${pw}x${ph}+${px}+${py}" +repage -colorspace Gray -format '%[fx:mean]' info:
}

# 1. The title, then "順番", "紫" and "表示する" and OK.
config=$scratch/choices
mkdir -p "$config"
if open_dialog "$config" /c; then
  expect_equal "title" "絵文字Nuvel　Version1.00　" "$(xdotool getwindowname "$window")"
  random_before=$(brightness 16 22 48 18)
  in_turn_before=$(brightness 72 22 48 18)
  click_control 72 22 48 18   # 順番
  click_radio 39 74 21 10     # 紫
  click_radio 14 105 42 12    # 表示する
  random_after=$(brightness 16 22 48 18)
  in_turn_after=$(brightness 72 22 48 18)
  # A checked push-like button is drawn pressed, darker than the other.
  awk -v a="$random_before" -v b="$in_turn_before" 'BEGIN { exit !(a < b) }' ||
    fail "ランダム is not drawn checked on opening ($random_before, $in_turn_before)"
  awk -v a="$random_after" -v b="$in_turn_after" 'BEGIN { exit !(a > b) }' ||
    fail "順番 is not drawn checked after the click ($random_after, $in_turn_after)"
  if [ -n "${TAZUNEKO_DIALOG_SCREENSHOT:-}" ]; then
    import -window root -crop "${WIDTH}x${HEIGHT}+${left}+${top}" +repage "$TAZUNEKO_DIALOG_SCREENSHOT"
  fi
  click_control 131 12 40 17  # OK
  wait_for_dialog
  expect_equal "exit code after OK" 2 "$exit_code"
  expect_equal "settings written by OK" "$(printf '[Tazuneko]\nDSP=0\nRGBR=255\nRGBG=0\nRGBB=255\nCOMM=1')" \
    "$(cat "$config/Tazuneko.ini" 2>/dev/null)"
fi

# 2. Escape closes the dialog and writes nothing.
config=$scratch/escape
mkdir -p "$config"
if open_dialog "$config"; then
  click_control 72 22 48 18   # 順番, then changed mind
  xdotool key Escape
  wait_for_dialog
  expect_equal "exit code after Escape" 2 "$exit_code"
  [ -e "$config/Tazuneko.ini" ] && fail "Escape wrote $(cat "$config/Tazuneko.ini")"
fi

# 3. OK (by Enter) keeps the other lines of a hand-edited file, and its
# colour chosen by hand, which no colour button stands for.
config=$scratch/edited
mkdir -p "$config"
printf '; my settings\n[Other]\nDSP=7\n\n[Tazuneko]\n; colour chosen by hand\nRGBR=10\nRGBG=20\nRGBB=30\nExtra=yes\n' \
  >"$config/Tazuneko.ini"
if open_dialog "$config" /c; then
  xdotool key Return
  wait_for_dialog
  expect_equal "exit code after Enter" 2 "$exit_code"
  file=$config/Tazuneko.ini
  for line in '; my settings' '[Other]' 'DSP=7' '; colour chosen by hand' 'Extra=yes' \
      '[Tazuneko]' 'DSP=1' 'RGBR=10' 'RGBG=20' 'RGBB=30' 'COMM=0'; do
    grep -qxF -- "$line" "$file" || fail "line [$line] missing after OK: $(cat "$file")"
  done
  expect_equal "lines before the section" "$(printf '; my settings\n[Other]\nDSP=7')" "$(head -n 3 "$file")"
  for key in DSP RGBR RGBG RGBB COMM; do
    [ "$(sed -n '/^\[Tazuneko\]/,$p' "$file" | grep -c "^$key=")" = 1 ] || fail "$key is not once in the section: $(cat "$file")"
  done
fi

# 4. Help opens the document with the desktop's handler and leaves the dialog open.
config=$scratch/help
mkdir -p "$config" "$scratch/bin"
cat >"$scratch/bin/xdg-open" <<HANDLER
#!/bin/sh
printf '%s\n' "\$@" >>"$scratch/opened"
HANDLER
chmod +x "$scratch/bin/xdg-open"
program_folder=$(dirname "$(readlink -f "$TAZUNEKO")")
# Installed beside bin/ or as a hack in libexec/xscreensaver/, or in a build tree.
for candidate in ../share/tazuneko ../../share/tazuneko help; do
  document=$(readlink -f "$program_folder/$candidate/Tazuneko.html")
  [ -f "$document" ] && break
done
if PATH=$scratch/bin:$PATH open_dialog "$config" /c; then
  click_control 131 131 41 25  # ヘルプ
  wait_until 5 test -s "$scratch/opened"
  expect_equal "document handed to xdg-open" "file://$document" "$(cat "$scratch/opened" 2>/dev/null)"
  kill -0 "$dialog_pid" 2>/dev/null || fail "help closed the dialog"
  xdotool key Escape
  wait_for_dialog
  expect_equal "exit code after help and Escape" 2 "$exit_code"
  [ -e "$config/Tazuneko.ini" ] && fail "help wrote the settings"
fi

# The number of pixels of a colour in a control's rectangle on the screen.
pixels_of_colour() {  # colour x y width height
  import -window root "$scratch/screen.png"
  local px py pw ph
  px=$(screen_x "$2"); py=$(screen_y "$3")
  pw=$(( ($4 * unit_x + 2) / 4 )); ph=$(( ($5 * unit_y + 4) / 8 ))
  convert "$scratch/screen.png" -crop "${pw}x${ph}+${px}+${py}" +repage -fill white +opaque "$1" -fill black \
    -opaque "$1" -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}

# 4b. Under an English locale the dialog keeps its title; the red button,
# too narrow for its English name, shows its colour; and the help button
# opens the English document beside the Japanese one.
: >"$scratch/opened"
if LANG=en_US.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES= PATH=$scratch/bin:$PATH open_dialog "$config" /c; then
  red=$(pixels_of_colour '#FF0000' 14 74 21 10)
  [ "${red:-0}" -ge 9 ] || fail "the English dialog's red button shows $red red pixels"
  click_control 131 131 41 25  # Help
  wait_until 5 test -s "$scratch/opened"
  expect_equal "English document handed to xdg-open" "file://${document%.html}.en.html" \
    "$(cat "$scratch/opened" 2>/dev/null)"
  xdotool key Escape
  wait_for_dialog
  expect_equal "exit code of the English dialog after Escape" 2 "$exit_code"
fi

# 5. /c:N makes the dialog transient for window N.
config=$scratch/owner
mkdir -p "$config"
if open_dialog "$config" /c; then
  owner_pid=$dialog_pid
  owner=$window
  dialog_pid=
  if open_dialog "$config" "/c:$owner"; then
    expect_equal "owner of /c:N" "WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$owner")" \
      "$(xprop -id "$window" WM_TRANSIENT_FOR)"
    xdotool key Escape
    wait_for_dialog
    expect_equal "exit code of the owned dialog" 2 "$exit_code"
  fi
  dialog_pid=$owner_pid
  owner_pid=
  xdotool windowfocus --sync "$owner" 2>/dev/null
  xdotool key Escape
  wait_for_dialog
  expect_equal "exit code of the owner dialog" 2 "$exit_code"
fi

# 6. The arrow keys go round a group in template order and check the radio
# button they reach; Enter then presses OK.
arrow_case() {  # name, settings file or "", clicked radio (x y w h), keys, expected settings
  local name=$1 file=$2 expected=$8
  config=$scratch/arrows-$name
  mkdir -p "$config"
  [ -n "$file" ] && printf '%s\n' "$file" >"$config/Tazuneko.ini"
  if open_dialog "$config" /c; then
    click_radio "$3" "$4" "$5" "$6"
    # shellcheck disable=SC2086
    xdotool key $7
    sleep 0.2
    xdotool key Return
    wait_for_dialog
    expect_equal "exit code after $name" 2 "$exit_code"
    expect_equal "settings after $name" "$(printf '%s' "$expected")" "$(cat "$config/Tazuneko.ini" 2>/dev/null)"
  fi
}
arrow_case black-right "" 14 62 21 10 Right $'[Tazuneko]\nDSP=1\nRGBR=255\nRGBG=0\nRGBB=0\nCOMM=0'
arrow_case random-colour-right "" 63 74 45 11 Right $'[Tazuneko]\nDSP=1\nRGBR=0\nRGBG=0\nRGBB=0\nCOMM=0'
arrow_case black-left "" 14 62 21 10 Left $'[Tazuneko]\nDSP=1\nRGBR=128\nRGBG=128\nRGBB=128\nCOMM=0'
arrow_case hide-down "" 63 105 55 12 Down $'[Tazuneko]\nDSP=1\nRGBR=0\nRGBG=0\nRGBB=0\nCOMM=1'
arrow_case in-turn-right "" 72 22 48 18 Right $'[Tazuneko]\nDSP=1\nRGBR=0\nRGBG=0\nRGBB=0\nCOMM=0'

# 7. A click right of the text of 表示しない takes the click.
config=$scratch/beside-text
mkdir -p "$config"
printf '[Tazuneko]\nDSP=1\nRGBR=0\nRGBG=0\nRGBB=0\nCOMM=1\n' >"$config/Tazuneko.ini"
if open_dialog "$config" /c; then
  click_radio_right 63 105 55 12  # 表示しない
  xdotool key Return
  wait_for_dialog
  expect_equal "exit code after the click beside the text" 2 "$exit_code"
  grep -qx 'COMM=0' "$config/Tazuneko.ini" || fail "a click right of 表示しない's text: $(cat "$config/Tazuneko.ini")"
fi

# 8. On the push buttons the arrows keep to OK and ｷｬﾝｾﾙ, which make up a
# group: from OK, Right Right comes back to OK, and Enter presses it.
config=$scratch/push-buttons
mkdir -p "$config"
if open_dialog "$config" /c; then
  xdotool key Right Right
  sleep 0.2
  xdotool key Return
  wait_for_dialog
  expect_equal "exit code after Right Right on OK" 2 "$exit_code"
  [ -e "$config/Tazuneko.ini" ] || fail "Right Right from OK left the focus off OK"
fi

# 9. /c:ID of a window at (300, 200): the dialog opens at the top left of
# its client area, marked as a dialog that can be neither resized,
# minimised nor maximised, and ends as Cancel when the window goes.
open_owner_window 400x300+300+200
config=$scratch/owned
mkdir -p "$config"
if [ -n "$owner_window" ] && open_dialog "$config" "/c:$owner_window"; then
  expect_equal "top left of the owned dialog" "300,200" "$left,$top"
  type=$(xprop -id "$window" _NET_WM_WINDOW_TYPE)
  [[ $type == "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG"* ]] || fail "window type: $type"
  # Motif hints: flags, functions, decorations. Functions: resize 0x2,
  # minimise 0x8, maximise 0x10; decorations: resize handles 0x4, minimise
  # 0x20, maximise 0x40.
  read -r flags functions decorations _ < <(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/^[^=]*= //; s/,//g')
  (( (flags & 3) == 3 )) || fail "Motif hints give no functions or decorations: $flags"
  (( (functions & 0x1A) == 0 && (functions & 0x20) != 0 )) || fail "Motif functions: $functions"
  (( (decorations & 0x64) == 0 && (decorations & 0x8) != 0 )) || fail "Motif decorations: $decorations"
  kill "$owner_window_pid"
  wait "$owner_window_pid" 2>/dev/null
  wait_for_dialog
  expect_equal "exit code when the owner is destroyed" 2 "$exit_code"
  [ -e "$config/Tazuneko.ini" ] && fail "the owner's end wrote the settings"
fi

# 10. /c alone belongs to the active window; a dialog that would run off the
# screen at the top left of the owner's client area is kept on it.
open_owner_window 300x200+900+700 --active
config=$scratch/active
mkdir -p "$config"
if [ -n "$owner_window" ] && open_dialog "$config" /c; then
  expect_equal "owner of /c" "WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$owner_window")" \
    "$(xprop -id "$window" WM_TRANSIENT_FOR)"
  expect_equal "top left of a dialog kept on the screen" "$((1024 - WIDTH)),$((768 - HEIGHT))" "$left,$top"
  xdotool key Escape
  wait_for_dialog
  expect_equal "exit code of the dialog of the active window" 2 "$exit_code"
fi
xprop -root -remove _NET_ACTIVE_WINDOW
kill "$owner_window_pid"
wait "$owner_window_pid" 2>/dev/null

# 11. In the C locale the legacy window name is compound text that a reader
# in a Japanese-capable locale decodes to the title, and a help document that
# cannot be opened leaves the dialog silent.
config=$scratch/c-locale
mkdir -p "$config"
cat >"$scratch/bin/xdg-open" <<'HANDLER'
#!/bin/sh
echo "xdg-open: no method available for opening '$1'" >&2
exit 3
HANDLER
if LANG=C LC_ALL=C PATH=$scratch/bin:$PATH open_dialog "$config" /c; then
  expect_equal "WM_NAME under LANG=C" 'WM_NAME(COMPOUND_TEXT) = "絵文字Nuvel　Version1.00　"' \
    "$(LC_ALL=C.UTF-8 xprop -id "$window" WM_NAME)"
  expect_equal "_NET_WM_NAME under LANG=C" '_NET_WM_NAME(UTF8_STRING) = "絵文字Nuvel　Version1.00　"' \
    "$(LC_ALL=C.UTF-8 xprop -id "$window" _NET_WM_NAME)"
  click_control 131 131 41 25  # ヘルプ
  sleep 1
  xdotool key Escape
  wait_for_dialog
  expect_equal "exit code after a help that failed" 2 "$exit_code"
  expect_equal "output of the dialog after a help that failed" "" "$(cat "$scratch/dialog.log")"
fi

# 6. OK that cannot save, here a read-only settings file: a warning box opens
# over the dialog; once it is closed the dialog ends as OK does, and the file
# is as it was, mode included. (Each reason the box can give is checked in the
# unit tests.)
unsaved=("444")
for mode in "${unsaved[@]}"; do
  what="settings file of mode $mode"
  config=$scratch/unsaved-$mode
  mkdir -p "$config"
  file=$config/Tazuneko.ini
  printf '[Tazuneko]\nDSP=0\n' >"$file"
  chmod "$mode" "$file"
  before=$(cat "$file")
  open_dialog "$config" /c || continue
  click_control 131 12 40 17  # OK
  boxes() { [ "$(xdotool search --all --onlyvisible --pid "$dialog_pid" --name 'Nuvel' 2>/dev/null | wc -l)" -ge 2 ]; }
  if wait_until 10 boxes; then
    kill -0 "$dialog_pid" 2>/dev/null || fail "$what: the dialog ended before the warning was closed"
    box=$(xdotool search --all --onlyvisible --pid "$dialog_pid" --name 'Nuvel' | grep -vx "$window" | head -n 1)
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key --window "$box" Return
  else
    fail "$what: no warning box after OK"
  fi
  wait_for_dialog
  expect_equal "$what: exit code after the warning" 2 "$exit_code"
  expect_equal "$what: the file after OK" "$before" "$(cat "$file")"
  expect_equal "$what: the file's mode" "$mode" "$(stat -c %a "$file")"
done

# The dialog is a module found in one place beside the program: a copy of
# the program without it says so and fails, though the working folder and
# the library path both offer one.
lonely=$scratch/lonely
mkdir -p "$lonely/bin" "$lonely/offered"
cp "$TAZUNEKO" "$lonely/bin/tazuneko"
cp "$(dirname "$(readlink -f "$TAZUNEKO")")/tazuneko-dialog.so" "$lonely/offered/"
status=0
(cd "$lonely/offered" && LD_LIBRARY_PATH=$lonely/offered XDG_CONFIG_HOME=$lonely/config \
  "$lonely/bin/tazuneko" /c) >"$scratch/lonely.log" 2>&1 || status=$?
expect_equal "exit code without the dialog's module" 1 "$status"
grep -q "^tazuneko: cannot load the settings dialog: $lonely/bin/tazuneko-dialog.so: " "$scratch/lonely.log" ||
  fail "no word of the missing module: $(cat "$scratch/lonely.log")"

finish "dialog: all checks passed"
