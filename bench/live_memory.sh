#!/usr/bin/env bash
# Resident memory of the live saver, two figures:
#  - full screen: `tazuneko /s` on an Xvfb of 1920x1080 of its own, after 8 s
#    and after 30 s: VmRSS with its anonymous, file-backed and shared-memory
#    parts, the proportional share (PSS), and the largest mappings. It should
#    stay under 25 MiB; the shared-memory part is the frame itself, which the
#    saver draws into and the server reads. A saver that maps any Qt library
#    fails outright: only the program's modules and the child that measures
#    the captions' ink load Qt.
#  - a long run: the saver in a window on an Xvfb of 1024x768, its VmRSS read
#    every minute; the figure after the last minute must be within 1 MiB of
#    the one after the first.
#   bash bench/live_memory.sh [TAZUNEKO_BINARY] [MINUTES]    (default: build-rel-live, 10; 0: full screen alone)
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
mkdir -m 700 "$scratch/runtime"
limit_kib=$((25 * 1024))
failed=0

status_kib() { awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status"; }

# memory_line PID: VmRSS and its parts, and PSS, in KiB.
memory_line() {
  local pss
  pss=$(awk '$1 == "Pss:" { print $2 }' "/proc/$1/smaps_rollup")
  echo "VmRSS $(status_kib "$1" VmRSS) KiB (anonymous $(status_kib "$1" RssAnon), file-backed $(status_kib "$1" RssFile)," \
    "shared memory $(status_kib "$1" RssShmem)), PSS $pss KiB"
}

# Full screen at 1920x1080.
start_xvfb 1920x1080
full_server=$xvfb_pid
XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" "$binary" /s >"$scratch/full.log" 2>&1 &
full_pid=$!
stop_at_exit "$full_pid"
elapsed=0
for at in 8 30; do
  sleep $((at - elapsed))
  elapsed=$at
  kill -0 "$full_pid" 2>/dev/null || { cat "$scratch/full.log"; echo "the full-screen saver ended by itself"; exit 1; }
  echo "full screen 1920x1080 after $at s: $(memory_line "$full_pid")"
done
full_rss=$(status_kib "$full_pid" VmRSS)
echo "largest mappings (resident KiB):"
awk '/^[0-9a-f]+-/ { name = $6 == "" ? "[anonymous]" : $6 } /^Rss:/ { rss[name] += $2 }
     END { for (n in rss) print rss[n], n }' "/proc/$full_pid/smaps" | sort -rn | head -12 | sed 's/^/  /'
if grep -q 'libQt6' "/proc/$full_pid/maps"; then
  echo "the saver maps Qt: $(grep -o 'libQt6[A-Za-z]*' "/proc/$full_pid/maps" | sort -u | tr '\n' ' ')"
  failed=1
fi
if [ "$full_rss" -lt "$limit_kib" ]; then
  echo "under 25 MiB: yes"
else
  echo "under 25 MiB: no, over by $((full_rss - limit_kib)) KiB"
  failed=1
fi
kill "$full_pid"
wait "$full_pid" 2>/dev/null || true
kill "$full_server"
wait "$full_server" 2>/dev/null || true

# The long run in a window.
if [ "$minutes" -gt 0 ]; then
  start_xvfb 1024x768
  XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" \
    "$binary" --window --comments --background random >"$scratch/saver.log" 2>&1 &
  saver_pid=$!
  stop_at_exit "$saver_pid"
  first=
  for minute in $(seq "$minutes"); do
    sleep 60
    kill -0 "$saver_pid" 2>/dev/null || { cat "$scratch/saver.log"; echo "the saver ended by itself"; exit 1; }
    rss=$(status_kib "$saver_pid" VmRSS)
    echo "after $minute min: VmRSS $rss KiB (anonymous $(status_kib "$saver_pid" RssAnon), file-backed $(status_kib "$saver_pid" RssFile))"
    [ -n "$first" ] || first=$rss
  done
  growth=$((rss - first))
  echo "growth from minute 1 to minute $minutes: $growth KiB"
  if [ "$growth" -gt 1024 ]; then
    echo "resident memory grew by more than 1 MiB"
    failed=1
  fi
fi
exit "$failed"
