#!/usr/bin/env bash
# The headless outputs (--record, --gallery, --trace) against a hostile
# user and hostile limits: another user's links in a shared sticky folder,
# read-only destinations, signals that end the program, a file-size limit,
# and a run that fails after its trace was opened. Each must leave the
# user's files as they were and no temporary file, and say why.
set -euo pipefail

binary=${TAZUNEKO:?TAZUNEKO must name the tazuneko binary}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
make_scratch output-safety
work=$scratch
export XDG_CONFIG_HOME=$work/config
export QT_QPA_PLATFORM=offscreen
on_cleanup() {
  chmod -R u+w "$work" 2>/dev/null
}
# holds FILE TEXT: FILE holds TEXT and a line end, and nothing else.
holds() {
  printf '%s\n' "$2" | cmp -s - "$1"
}


# Another user's link in a shared sticky folder is not followed, whether it
# is the recording's name or a picture's name inside the gallery folder.
# Only root can make a link that belongs to another user.
if [[ $(id -u) == 0 ]]; then
  shared=$work/shared
  mkdir -m 1777 "$shared"
  chown 65534 "$shared"
  echo "notes of mine" >"$work/notes.txt"
  ln -s "$work/notes.txt" "$shared/x.gif"
  mkdir -m 1777 "$shared/gallery"
  ln -s "$work/notes.txt" "$shared/gallery/emoji-00.png"
  mkfifo "$work/fifo"
  ln -s "$work/fifo" "$shared/fifo.gif"
  mkdir "$work/pictures"
  ln -s "$work/pictures" "$shared/elsewhere"
  chown -h 65533 "$shared/x.gif" "$shared/gallery/emoji-00.png" "$shared/fifo.gif" "$shared/elsewhere"
  #   arguments | the link the message must name
  linked=(
    "--record $shared/x.gif --seconds 1 --size 64x48|$shared/x.gif"
    "--gallery $shared/gallery|$shared/gallery/emoji-00.png"
    "--record $shared/fifo.gif --seconds 1 --size 64x48|$shared/fifo.gif"
    "--gallery $shared/elsewhere/|$shared/elsewhere"
    "--render 2 --size 64x48 --frames $shared/elsewhere|$shared/elsewhere"
  )
  for case in "${linked[@]}"; do
    IFS='|' read -r arguments link <<<"$case"
    read -r -a args <<<"$arguments"
    status=0
    # A FIFO with no reader would hold a writer that followed the link.
    timeout 60 "$binary" "${args[@]}" 2>"$work/stderr" || status=$?
    [[ $status == 1 ]] || fail "${args[0]} through another user's link exited $status, not 1"
    grep -qF "the link $link belongs to another user in a folder anyone may write, so it is not followed" \
      "$work/stderr" || fail "${args[0]}: no message naming $link: $(tr '\r' '\n' <"$work/stderr" | tail -1)"
  done
  holds "$work/notes.txt" "notes of mine" || fail "a file behind another user's link was replaced"
  [[ -z $(ls "$work/pictures") ]] || fail "pictures were written through another user's link to a folder"
fi

# Read-only destinations are refused and named, for root too, and stay as
# they were.
echo "old recording" >"$work/out.gif"
mkdir "$work/gallery"
echo "old picture" >"$work/gallery/emoji-00.png"
echo "old trace" >"$work/trace.txt"
chmod 444 "$work/out.gif" "$work/gallery/emoji-00.png" "$work/trace.txt"
#   arguments | the message
read_only=(
  "--record $work/out.gif --seconds 1 --size 64x48|cannot write the recording $work/out.gif: the file $work/out.gif may not be written: Permission denied"
  "--gallery $work/gallery|cannot write $work/gallery/emoji-00.png: the file $work/gallery/emoji-00.png may not be written: Permission denied"
  "--render 2 --size 64x48 --trace $work/trace.txt|cannot write the trace $work/trace.txt: the file $work/trace.txt may not be written: Permission denied"
)
for case in "${read_only[@]}"; do
  IFS='|' read -r arguments message <<<"$case"
  read -r -a args <<<"$arguments"
  status=0
  "$binary" "${args[@]}" 2>"$work/stderr" || status=$?
  [[ $status == 1 ]] || fail "${args[0]} over a read-only file exited $status, not 1"
  grep -qF "tazuneko: $message" "$work/stderr" || fail "${args[0]}: no [$message]: $(tr '\r' '\n' <"$work/stderr" | tail -1)"
done
holds "$work/out.gif" "old recording" && holds "$work/gallery/emoji-00.png" "old picture" &&
  holds "$work/trace.txt" "old trace" || fail "a read-only destination was replaced"
chmod 644 "$work/out.gif" "$work/gallery/emoji-00.png" "$work/trace.txt"

# A file-size limit, with SIGXFSZ at its default and ignored: the write
# fails, the run says so with the system's reason (never a guess of the GIF
# library's) and exits 1, and the old file and no temporary file are left.
echo "old recording" >"$work/limited.gif"
echo "old trace" >"$work/limited.txt"
#   arguments | the message
limited=(
  "--record $work/limited.gif --seconds 2 --size 320x240|cannot write the recording $work/limited.gif: File too large"
  "--render 200 --size 64x48 --trace $work/limited.txt|cannot write the trace $work/limited.txt: File too large"
)
for case in "${limited[@]}"; do
  IFS='|' read -r arguments message <<<"$case"
  read -r -a args <<<"$arguments"
  for disposition in - ''; do
    status=0
    (trap "$disposition" XFSZ; ulimit -f 4; exec "$binary" "${args[@]}") 2>"$work/stderr" || status=$?
    [[ $status == 1 ]] || fail "${args[0]} under a file-size limit (SIGXFSZ [$disposition]) exited $status, not 1"
    grep -qxF "tazuneko: $message" "$work/stderr" ||
      fail "${args[0]} (SIGXFSZ [$disposition]): no [$message]: $(tr '\r' '\n' <"$work/stderr" | tail -1)"
  done
done
holds "$work/limited.gif" "old recording" || fail "a recording cut by the limit replaced the old one"
holds "$work/limited.txt" "old trace" || fail "a trace cut by the limit replaced the old one"

# A run that fails after opening its trace leaves the old trace whole.
echo "keep me" >"$work/keep.txt"
status=0
"$binary" --render 5 --trace "$work/keep.txt" --frames /dev/null 2>"$work/stderr" || status=$?
[[ $status == 1 ]] || fail "--frames /dev/null exited $status, not 1"
holds "$work/keep.txt" "keep me" || fail "a failed run emptied its trace: [$(head -c 40 "$work/keep.txt")]"
# A run that succeeds puts its whole trace in place, one line a frame.
"$binary" --render 5 --trace "$work/keep.txt" 2>"$work/stderr" || fail "--trace failed: $(cat "$work/stderr")"
[[ $(grep -c '^{"frame": ' "$work/keep.txt") == 5 ]] || fail "the trace does not hold 5 frames"

left=$(find "$work" -name '*.XXXXXX' -o -regextype posix-extended -regex '.*\.(gif|png|txt)\.[A-Za-z0-9]{6}' | head -3)
[[ -z $left ]] || fail "temporary files were left behind: $left"

finish "output files: all checks passed"
