#!/usr/bin/env bash
# Resident memory of the live saver over a long run: the saver runs in a
# window on its own Xvfb (1024x768) and its VmRSS is read every minute; the
# figure after 10 minutes must be within 1 MiB of the one after 1 minute.
# The anonymous (heap) and file-backed parts are shown apart: the pages of the
# caption font that are first drawn late show up as file-backed growth.
#   bash bench/live_memory.sh [TAZUNEKO_BINARY] [MINUTES]    (default: build-rel-live, 10)
set -euo pipefail
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${1:-}"
minutes="${2:-10}"
if [ -z "$binary" ]; then
  build="$source_dir/build-rel-live"
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" --target tazuneko >/dev/null
  binary="$build/tazuneko"
fi

source "$source_dir/tests/e2e/lib/common.sh"
make_scratch memory
start_xvfb 1024x768
mkdir -m 700 "$scratch/runtime"
XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" \
  "$binary" --window --comments --background random >"$scratch/saver.log" 2>&1 &
saver_pid=$!
stop_at_exit "$saver_pid"

status_kib() { awk -v field="$1:" '$1 == field { print $2 }' "/proc/$saver_pid/status"; }
first=
for minute in $(seq "$minutes"); do
  sleep 60
  kill -0 "$saver_pid" 2>/dev/null || { cat "$scratch/saver.log"; echo "the saver ended by itself"; exit 1; }
  rss=$(status_kib VmRSS)
  echo "after $minute min: VmRSS $rss KiB (anonymous $(status_kib RssAnon), file-backed $(status_kib RssFile))"
  [ -n "$first" ] || first=$rss
done
growth=$((rss - first))
echo "growth from minute 1 to minute $minutes: $growth KiB"
[ "$growth" -le 1024 ] || { echo "resident memory grew by more than 1 MiB"; exit 1; }
