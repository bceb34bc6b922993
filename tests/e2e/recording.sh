#!/usr/bin/env bash
# Records the saver as an animated GIF and reads the recording back with
# ImageMagick: its size, its frame count and delays, its looping, and that
# every frame as a viewer shows it is exactly the saver's frame from --render
# with the same clock. Also checks the progress line and a recording that
# cannot be written.
set -euo pipefail

binary=${TAZUNEKO:?TAZUNEKO must name the tazuneko binary}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
make_scratch recording
work=$scratch
export XDG_CONFIG_HOME=$work/config
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME"
# Colours that change per picture give the palettes the most to do.
printf '[Tazuneko]\nDSP=0\nRGBR=128\nRGBG=128\nRGBB=128\nCOMM=1\n' >"$XDG_CONFIG_HOME/Tazuneko.ini"

clock=1700000000
# seconds | --size given | --scale | expected size | expected frames
cases=(
  "10|||640x480|110"
  "3|320x200||320x200|33"
  "4|322x201|2|322x201|44"
)
for case in "${cases[@]}"; do
  IFS='|' read -r seconds size scale expected_size expected_frames <<<"$case"
  gif=$work/rec-$seconds.gif
  args=(--record "$gif" --seconds "$seconds" --clock "$clock")
  [[ -n $size ]] && args+=(--size "$size")
  scaling=()
  [[ -n $scale ]] && scaling=(--scale "$scale")
  args+=("${scaling[@]}")
  if ! "$binary" "${args[@]}" 2>"$work/stderr"; then
    fail "--record ${args[*]} failed: $(cat "$work/stderr")"
    continue
  fi
  # Standard error is a file here, so the progress is one line at the end.
  grep -qxF "tazuneko: recording $gif: frame $expected_frames of $expected_frames" "$work/stderr" ||
    fail "no progress line ending at frame $expected_frames: $(tr '\r' '\n' <"$work/stderr" | tail -2)"
  ! grep -q $'\r' "$work/stderr" || fail "the progress line was rewritten in a file: $(tr '\r' '|' <"$work/stderr" | head -c 200)"

  # Each frame covers only what changed since the one before, on a canvas
  # of the recording's size.
  frames=$(identify -format '%m %Wx%H %T %D\n' "$gif")
  count=$(wc -l <<<"$frames")
  [[ $count == "$expected_frames" ]] || fail "$gif has $count frames, not $expected_frames"
  others=$(grep -cv "^GIF $expected_size 9 None\$" <<<"$frames" || true)
  [[ $others == 0 ]] || fail "$others frames of $gif are not $expected_size GIF frames of 9 cs: $(sort -u <<<"$frames" | head -3)"
  identify -verbose "$gif[0]" | grep -q 'Iterations: 0' || fail "$gif does not loop for ever"

  # Every frame as a viewer shows it against the frame of a render of the
  # same screen and clock.
  "$binary" --render "$expected_frames" --size "$expected_size" "${scaling[@]}" --clock "$clock" \
    --frames "$work/render-$seconds" 2>/dev/null
  mkdir -p "$work/shown-$seconds"
  convert "$gif" -coalesce "$work/shown-$seconds/frame-%06d.png"
  for ((frame = 0; frame < expected_frames; ++frame)); do
    name=$(printf 'frame-%06d.png' "$frame")
    difference=$(compare -metric AE "$work/shown-$seconds/$name" "$work/render-$seconds/$name" null: 2>&1 || true)
    [[ $difference == 0 ]] || fail "frame $frame of $gif differs from the render in $difference pixels"
  done
done

# On a terminal the progress line is rewritten in place, frame by frame.
terminal_gif=$work/on-terminal.gif
python3 "$(dirname "${BASH_SOURCE[0]}")/lib/on_terminal.py" "$binary" --record "$terminal_gif" --seconds 1 \
  --size 64x48 >"$work/terminal" || fail "--record on a terminal failed: $(tr '\r' '|' <"$work/terminal")"
grep -qF $'\r'"tazuneko: recording $terminal_gif: frame 1 of 11"$'\r'"tazuneko: recording $terminal_gif: frame 2 of 11" \
  "$work/terminal" || fail "the progress line is not rewritten on a terminal: $(tr '\r' '|' <"$work/terminal" | head -c 300)"

# A recording that cannot be written fails with a message and leaves nothing.
missing=$work/no-such-folder/rec.gif
if "$binary" --record "$missing" --seconds 1 2>"$work/stderr"; then
  fail "recording into a missing folder succeeded"
fi
grep -q "cannot write the recording $missing" "$work/stderr" || fail "no message for $missing: $(cat "$work/stderr")"
# A recording whose last step, the rename into place, fails leaves no
# temporary file behind.
mkdir "$work/folder.gif"
if "$binary" --record "$work/folder.gif" --seconds 1 2>/dev/null; then
  fail "recording over a folder succeeded"
fi
leftovers=$(find "$work" -maxdepth 1 -name 'folder.gif.*')
[[ -z $leftovers ]] || fail "temporary files were left behind: $leftovers"
[[ -d $work/folder.gif ]] || fail "the folder in the recording's place is gone"

# Destinations that are not plain files (devices are tried in
# recording_devices.sh). A pipe behind a link, as /dev/stdout is, and a FIFO
# take the GIF as it is written and stay what they were; a link to a file
# keeps pointing at it, and the file becomes the recording.
gif_frames() { identify -format '%m\n' "$1" 2>/dev/null | grep -c '^GIF$' || true; }
ln -s /proc/self/fd/1 "$work/stdout"
streamed=$("$binary" --record "$work/stdout" --seconds 1 --size 64x48 2>/dev/null | tee "$work/streamed.gif" | head -c 6)
[[ $streamed == GIF89a ]] || fail "--record into a link to standard output sent [$streamed] there"
[[ $(gif_frames "$work/streamed.gif") == 11 ]] || fail "the GIF sent to standard output does not hold 11 frames"
[[ -L $work/stdout ]] || fail "the link to standard output was replaced"
mkfifo "$work/fifo"
timeout 60 cat "$work/fifo" >"$work/from-fifo.gif" &
reader=$!
"$binary" --record "$work/fifo" --seconds 1 --size 64x48 2>/dev/null || fail "--record into a FIFO failed"
wait "$reader"
[[ -p $work/fifo ]] || fail "the FIFO was replaced"
[[ $(gif_frames "$work/from-fifo.gif") == 11 ]] || fail "the GIF read from the FIFO does not hold 11 frames"
echo "old" >"$work/target.gif"
ln -s target.gif "$work/link.gif"
"$binary" --record "$work/link.gif" --seconds 1 --size 64x48 2>/dev/null || fail "--record through a link failed"
[[ -L $work/link.gif && $(readlink "$work/link.gif") == target.gif ]] || fail "the link was replaced"
[[ $(gif_frames "$work/target.gif") == 11 ]] || fail "the link's file is not the recording"

# Destinations that cannot take the recording: each fails with exit 1 and
# its reason, and leaves nothing behind.
#   destination | the message's reason
failing=(
  "/proc/tazuneko-test.gif|the folder /proc cannot be written"
)
if [[ $(id -u) != 0 ]]; then
  mkdir "$work/read-only"
  chmod 555 "$work/read-only"
  failing+=("$work/read-only/rec.gif|the folder $work/read-only cannot be written: Permission denied")
fi
for case in "${failing[@]}"; do
  IFS='|' read -r destination reason <<<"$case"
  status=0
  "$binary" --record "$destination" --seconds 1 --size 64x48 2>"$work/stderr" || status=$?
  [[ $status == 1 ]] || fail "--record $destination exited $status, not 1"
  grep -qF "cannot write the recording $destination: $reason" "$work/stderr" ||
    fail "no reason [$reason] for $destination: $(tr '\r' '\n' <"$work/stderr" | tail -1)"
done
[[ -z $(find "$work" -name '*.gif.*') ]] || fail "temporary files were left behind: $(find "$work" -name '*.gif.*')"

# A recording ended by any signal whose default ends the program leaves
# neither the recording nor its temporary file, and ends by that signal.
for signal in INT TERM HUP USR1 USR2 ALRM PIPE VTALRM; do
  destination=$work/signalled-$signal.gif
  "$binary" --record "$destination" --seconds 120 2>/dev/null &
  recorder=$!
  wait_until 10 compgen -G "$destination.*" || fail "SIG$signal: no temporary file appeared"
  kill -s "$signal" "$recorder"
  status=0
  { wait "$recorder"; } 2>/dev/null || status=$?
  expected=$((128 + $(kill -l "$signal")))
  [[ $status == "$expected" ]] || fail "SIG$signal: the recording exited $status, not $expected"
  leftovers=$(compgen -G "$destination*" || true)
  [[ -z $leftovers ]] || fail "SIG$signal: left behind $leftovers"
done

# Pictures that cannot be written in full, here because no file may grow past
# 4 KiB: the run exits 1 naming the picture, and leaves no partial picture
# and no temporary file. The pictures written before it stay whole.
#   what | arguments (the folder is appended)
picture_runs=(
  "frames|--render 2 --size 320x240 --clock $clock --frames"
  "gallery|--gallery"
)
for case in "${picture_runs[@]}"; do
  IFS='|' read -r what arguments <<<"$case"
  folder=$work/limited-$what
  read -r -a args <<<"$arguments"
  status=0
  (trap '' XFSZ; ulimit -f 4; exec "$binary" "${args[@]}" "$folder") 2>"$work/stderr" || status=$?
  [[ $status == 1 ]] || fail "$what under a file-size limit exited $status, not 1"
  grep -qE "cannot write .*$folder/[a-z]+-?[0-9]*\.png: File too large" "$work/stderr" ||
    fail "$what: no message naming the picture: $(cat "$work/stderr")"
  partial=$(find "$folder" -type f \( -size -1 -o ! -name '*.png' \))
  [[ -z $partial ]] || fail "$what left partial files behind: $partial"
done

# Memory that runs out, here under a limit of 300 MB for a scene of the
# largest size, whose frame alone takes 256 MiB: exit 1 with "out of
# memory", and no temporary file is left.
status=0
(ulimit -v 300000; exec "$binary" --record "$work/huge.gif" --seconds 1 --size 8192x8192) 2>"$work/stderr" || status=$?
[[ $status == 1 ]] || fail "a recording without enough memory exited $status, not 1"
grep -qx "tazuneko: out of memory" "$work/stderr" || fail "no \"out of memory\": $(tr '\r' '\n' <"$work/stderr" | tail -2)"
[[ -z $(compgen -G "$work/huge.gif*") ]] || fail "a recording without enough memory left $(compgen -G "$work/huge.gif*")"

# Folder names are bytes: one that is not UTF-8 takes every picture.
odd=$work/$'\xff\xfe-folder'
"$binary" --render 2 --size 64x48 --frames "$odd-frames" 2>"$work/stderr" || fail "--frames into a non-UTF-8 folder failed: $(cat "$work/stderr")"
[[ -s $odd-frames/frame-000001.png ]] || fail "--frames into a non-UTF-8 folder wrote no frame 1"
"$binary" --gallery "$odd-gallery" 2>"$work/stderr" || fail "--gallery into a non-UTF-8 folder failed: $(cat "$work/stderr")"
grep -qxF "tazuneko: wrote $odd-gallery (emoji-00.png to emoji-32.png and gallery.png, scale 1)" "$work/stderr" ||
  fail "--gallery does not say what it wrote: $(cat "$work/stderr")"
[[ $(find "$odd-gallery" -name '*.png' -size +0 | wc -l) == 34 ]] || fail "--gallery into a non-UTF-8 folder wrote $(ls "$odd-gallery" | wc -l) pictures, not 34"

finish "recordings: all checks passed"
