#!/usr/bin/env bash
# The command-line choices --order, --background and --comments/--no-comments
# win over a settings file that says otherwise, for that run only: a run with
# them is frame for frame the run of a settings file that says the same, and
# the settings file is left byte for byte and time for time as it was.
set -euo pipefail

binary=${TAZUNEKO:?TAZUNEKO must name the tazuneko binary}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
make_scratch run-overrides
work=$scratch
export QT_QPA_PLATFORM=offscreen

settings() {  # folder DSP RGBR RGBG RGBB COMM
  mkdir -p "$1"
  printf '[Tazuneko]\nDSP=%s\nRGBR=%s\nRGBG=%s\nRGBB=%s\nCOMM=%s\n' "$2" "$3" "$4" "$5" "$6" >"$1/Tazuneko.ini"
}
# Random order, green, comments on: the opposite of every override below.
settings "$work/file-says-otherwise" 1 0 128 0 1
# In turn, purple, no comments: what the overrides ask for.
settings "$work/file-agrees" 0 255 0 255 0

frames=700
common=(--size 640x480 --clock 1700000000)
render() {  # config-folder name extra-arguments...
  local config=$1 name=$2
  shift 2
  XDG_CONFIG_HOME=$config "$binary" --render "$frames" "${common[@]}" --trace "$work/$name.jsonl" "$@" 2>/dev/null
}

ini=$work/file-says-otherwise/Tazuneko.ini
touch -d '2001-02-03 04:05:06.789' "$ini"
before=$(sha256sum <"$ini")
before_time=$(stat -c %y "$ini")

overrides=(--order turn --background purple --no-comments)
render "$work/file-says-otherwise" overridden "${overrides[@]}"
render "$work/file-agrees" agreeing
render "$work/file-says-otherwise" plain

[[ $(sha256sum <"$ini") == "$before" ]] || fail "the settings file was changed"
[[ $(stat -c %y "$ini") == "$before_time" ]] || fail "the settings file was touched: $(stat -c %y "$ini")"
[[ $(ls "$work/file-says-otherwise") == Tazuneko.ini ]] || fail "files appeared beside the settings file"

cmp -s "$work/overridden.jsonl" "$work/agreeing.jsonl" ||
  fail "the run with overrides differs from the run of a settings file that says the same"

# What the trace shows: in turn (nextInOrder advancing, the pictures 0, 1,
# 2, ...) on purple; and without the overrides, the file's random order on green.
python3 - "$work/overridden.jsonl" "$work/plain.jsonl" <<'EOF' || failures=$((failures + 1))
import json
import sys

def shows(path):
    frames = [json.loads(line) for line in open(path)]
    pictures = []
    for frame in frames:
        if frame["currentEmoji"] >= 0 and (not pictures or pictures[-1][1] != frame["frame"] - 1):
            pictures.append([frame["currentEmoji"], frame["frame"]])
        elif frame["currentEmoji"] >= 0:
            pictures[-1][1] = frame["frame"]
    return frames, [picture for picture, _ in pictures]

problems = []
frames, pictures = shows(sys.argv[1])
if len(pictures) < 4 or pictures != list(range(len(pictures))):
    problems.append(f"overridden: pictures {pictures} are not 0, 1, 2, ... in turn")
if max(frame["nextInOrder"] for frame in frames) != len(pictures):
    problems.append("overridden: nextInOrder does not advance with every picture")
colours = {tuple(frame["currentColour"]) for frame in frames}
if colours != {(255, 0, 255)}:
    problems.append(f"overridden: colours {colours}, not purple")

frames, pictures = shows(sys.argv[2])
if any(frame["nextInOrder"] != 0 for frame in frames) or pictures == list(range(len(pictures))):
    problems.append(f"settings file alone: pictures {pictures} are not in the file's random order")
colours = {tuple(frame["currentColour"]) for frame in frames}
if colours != {(0, 128, 0)}:
    problems.append(f"settings file alone: colours {colours}, not green")

for problem in problems:
    print("FAIL:", problem)
sys.exit(1 if problems else 0)
EOF

# The comment shows under a resting picture: the same frame with --comments
# differs from the one with --no-comments, and --no-comments over a file that
# says COMM=1 gives the frame of a file that says COMM=0.
rest=$(python3 -c '
import json, sys
print(next(f["frame"] for f in map(json.loads, open(sys.argv[1])) if f["holdFrames"] > 0))' "$work/agreeing.jsonl")
frame_of() {  # config-folder name extra-arguments...
  local config=$1 name=$2
  shift 2
  XDG_CONFIG_HOME=$config "$binary" --render $((rest + 1)) --every "$rest" "${common[@]}" \
    --frames "$work/$name" "$@" 2>/dev/null
  printf '%s/%s/frame-%06d.png' "$work" "$name" "$rest"
}
without=$(frame_of "$work/file-says-otherwise" without "${overrides[@]}")
agreeing=$(frame_of "$work/file-agrees" agreeing-frames)
with=$(frame_of "$work/file-agrees" with --comments)
[[ $(compare -metric AE "$without" "$agreeing" null: 2>&1 || true) == 0 ]] ||
  fail "--no-comments over COMM=1 does not draw the frame of COMM=0 (frame $rest)"
[[ $(compare -metric AE "$with" "$agreeing" null: 2>&1 || true) != 0 ]] ||
  fail "--comments over COMM=0 shows no comment under the resting picture (frame $rest)"

finish "run overrides: all checks passed"
