#!/usr/bin/env bash
# Records the saver as an animated GIF and reads the recording back with
# ImageMagick: its size, its frame count and delays, its looping, and that
# its first frame is exactly the saver's first frame from --render with the
# same clock. Also checks the progress line and a recording that cannot be
# written.
set -euo pipefail

binary=${TAZUNEKO:?TAZUNEKO must name the tazuneko binary}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME"
# Colours that change per picture give the palettes the most to do.
printf '[Tazuneko]\nDSP=0\nRGBR=128\nRGBG=128\nRGBB=128\nCOMM=1\n' >"$XDG_CONFIG_HOME/Tazuneko.ini"

clock=1700000000
# seconds | --size given | expected size | expected frames
cases=(
  "10||640x480|110"
  "3|320x200|320x200|33"
)
for case in "${cases[@]}"; do
  IFS='|' read -r seconds size expected_size expected_frames <<<"$case"
  gif=$work/rec-$seconds.gif
  args=(--record "$gif" --seconds "$seconds" --clock "$clock")
  [[ -n $size ]] && args+=(--size "$size")
  if ! "$binary" "${args[@]}" 2>"$work/stderr"; then
    fail "--record ${args[*]} failed: $(cat "$work/stderr")"
    continue
  fi
  grep -q $'\r'"tazuneko: recording $gif: frame $expected_frames of $expected_frames" "$work/stderr" ||
    fail "no progress line ending at frame $expected_frames: $(tr '\r' '\n' <"$work/stderr" | tail -2)"

  frames=$(identify -format '%m %wx%h %T %D\n' "$gif")
  count=$(wc -l <<<"$frames")
  [[ $count == "$expected_frames" ]] || fail "$gif has $count frames, not $expected_frames"
  others=$(grep -cv "^GIF $expected_size 9 None\$" <<<"$frames" || true)
  [[ $others == 0 ]] || fail "$others frames of $gif are not $expected_size GIF frames of 9 cs: $(sort -u <<<"$frames" | head -3)"
  identify -verbose "$gif[0]" | grep -q 'Iterations: 0' || fail "$gif does not loop for ever"

  # Frame 0 of the recording against frame 0 of a render of the same screen.
  "$binary" --render 1 --size "$expected_size" --clock "$clock" --frames "$work/render-$seconds" 2>/dev/null
  difference=$(compare -metric AE "$gif[0]" "$work/render-$seconds/frame-000000.png" null: 2>&1 || true)
  [[ $difference == 0 ]] || fail "frame 0 of $gif differs from the render in $difference pixels"
  # A later frame of the recording is a frame of the render too.
  "$binary" --render $((expected_frames)) --every $((expected_frames - 1)) --size "$expected_size" \
    --clock "$clock" --frames "$work/render-$seconds" 2>/dev/null
  last=$(printf '%s/frame-%06d.png' "$work/render-$seconds" $((expected_frames - 1)))
  difference=$(compare -metric AE "$gif[$((expected_frames - 1))]" "$last" null: 2>&1 || true)
  [[ $difference == 0 ]] || fail "the last frame of $gif differs from the render in $difference pixels"
done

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

finish "recordings: all checks passed"
