#!/bin/bash
# A full-screen saver (/s) under Xvfb draws its captions though it maps no
# Qt library: a child process measures their ink. Once a picture rests, its
# comment shows below it in white and stays there.
set -u
. "$(dirname "$0")/lib/live_common.sh"

width=640
height=480
tile=24
start_xvfb "${width}x${height}"
start_saver /s --comments
[ -n "$(wait_for_named_window "Screen Saver")" ] || fail "no window titled \"Screen Saver\""

# The comment's line starts four tiles left of the middle, five tiles below
# it, right under the resting picture, and runs on past the border run on
# the right. Tiles in flight pass there too, but they move on with the
# border run, which moves in every frame: a band that stays the same while
# the top edge changed holds what rests there.
band_left=$((width / 2 - 4 * tile))
band="$((width - 2 * tile - band_left))x20+${band_left}+$((height / 2 + 5 * tile))"
top_edge="${width}x${tile}+0+0"
comment_shows() {
  import -window root "$scratch/first.png" 2>/dev/null && import -window root "$scratch/again.png" 2>/dev/null ||
    return 1
  local name
  for name in first again; do
    convert "$scratch/$name.png" -crop "$band" +repage "$scratch/$name-band.png"
    convert "$scratch/$name.png" -crop "$top_edge" +repage "$scratch/$name-edge.png"
  done
  [ "$(pixel_count "$scratch/first-band.png" FFFFFF)" -ge 40 ] &&
    ! compare -metric AE "$scratch/first-edge.png" "$scratch/again-edge.png" null: 2>/dev/null &&
    compare -metric AE "$scratch/first-band.png" "$scratch/again-band.png" null: 2>/dev/null
}
wait_until 180 comment_shows || fail "no comment showed under a resting picture"
if grep -q 'libQt6' "/proc/$saver_pid/maps"; then
  fail "the running saver maps Qt: $(grep -o 'libQt6[A-Za-z]*' "/proc/$saver_pid/maps" | sort -u | tr '\n' ' ')"
fi
expect_saver_running "after its captions"
kill "$saver_pid"
saver_ends 3 || fail "the saver did not end on SIGTERM"
if grep -q . "$scratch/saver.err"; then fail "the saver said: $(cat "$scratch/saver.err")"; fi
finish
