#!/usr/bin/env bash
# Runs the saver headless on a table of screens, clocks, frame rates and
# settings, replays every run in the independent Python model of the scene
# (tests/model/scene_model.py), and requires the two traces to agree on every
# field of every frame, and every run to hold complete shows.
set -euo pipefail

binary=${TAZUNEKO:?TAZUNEKO must name the tazuneko binary}
source_dir=${TAZUNEKO_SOURCE_DIR:?TAZUNEKO_SOURCE_DIR must name the source folder}
model_dir=$source_dir/tests/model

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | size | clock | fps | frames | least complete shows | settings file lines
runs=(
  "default-1024|1024x768|1000000|11|3000|6|"
  "random-colour-comments-1920|1920x1080|1700000000|30|2400|4|DSP=1 RGBR=128 RGBG=128 RGBB=128 COMM=1"
  "in-turn-green-800|800x600|1234567|11|2500|6|DSP=0 RGBR=0 RGBG=128 RGBB=0 COMM=0"
  "in-turn-red128-odd-1366|1366x705|2000000000|3|2400|4|DSP=0 RGBR=128 RGBG=0 RGBB=0 COMM=1"
  "hand-edited-small-300|300x250|4000000000|11|2400|20|DSP=2 RGBR=10 RGBG=20 RGBB=30 COMM=2"
  "random-wide-channel-250|250x250|86399|7|2000|20|DSP=1 RGBR=128 RGBG=300 RGBB=42 COMM=1"
)

failures=0
for run in "${runs[@]}"; do
  IFS='|' read -r name size clock fps frames min_shows settings <<<"$run"
  config=$work/$name/config
  mkdir -p "$config"
  if [[ -n $settings ]]; then
    { echo '[Tazuneko]'; tr ' ' '\n' <<<"$settings"; } >"$config/Tazuneko.ini"
  fi
  args=(--render "$frames" --size "$size" --clock "$clock" --fps "$fps")
  echo "== $name: $size, clock $clock, $fps fps, $frames frames, settings: ${settings:-none}"
  if ! XDG_CONFIG_HOME=$config "$binary" "${args[@]}" \
      --trace "$work/$name/program.jsonl" >"$work/$name/program.log" 2>&1; then
    echo "tazuneko failed:"
    cat "$work/$name/program.log"
    failures=$((failures + 1))
    continue
  fi
  XDG_CONFIG_HOME=$config python3 -B "$model_dir/scene_model.py" "${args[@]}" \
    --trace "$work/$name/model.jsonl"
  if ! python3 -B "$model_dir/compare_traces.py" "$work/$name/program.jsonl" \
      "$work/$name/model.jsonl" "$frames" "$min_shows"; then
    failures=$((failures + 1))
  fi
done

if ((failures > 0)); then
  echo "$failures of ${#runs[@]} runs differ from the model"
  exit 1
fi
