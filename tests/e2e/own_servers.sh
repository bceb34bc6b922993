#!/usr/bin/env bash
# The X servers of the end-to-end scripts, as lib/common.sh starts them: runs
# that start at the same moment each get a display of their own, each server
# is recognised as its own and not as another's, a server ends with the
# script that started it even when that script is killed, and the display
# meant to be unserved answers nobody.
set -u
lib=$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)
source "$lib/common.sh"
make_scratch servers

# A script of its own that starts one server, reports the server's display
# and PID, and waits; run several times at once. Its shell becomes the wait,
# so that the server's parent is the process this test stops.
cat >"$scratch/one_server.sh" <<EOF
source "$lib/common.sh"
start_xvfb 320x240
echo "\$DISPLAY \$xvfb_pid" >"\$1"
exec sleep 60
EOF

runs=4
pids=()
for run in $(seq "$runs"); do
  bash "$scratch/one_server.sh" "$scratch/run-$run" 2>"$scratch/run-$run.err" &
  pids+=($!)
  stop_at_exit "$!"
done
all_reported() {
  local run
  for run in $(seq "$runs"); do [ -s "$scratch/run-$run" ] || return 1; done
}
if wait_until 30 all_reported; then
  displays=$(cat "$scratch"/run-* | cut -d' ' -f1 | sort -u | wc -l)
  expect_equal "displays of $runs servers started at once" "$runs" "$displays"
  for run in $(seq "$runs"); do
    read -r display pid <"$scratch/run-$run"
    serves_display "$pid" "${display#:}" || fail "run $run: its server $pid does not serve $display"
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 || fail "run $run: $display does not answer"
  done
  # Every server is told apart from the others.
  read -r first_display first_pid <"$scratch/run-1"
  read -r second_display second_pid <"$scratch/run-2"
  serves_display "$first_pid" "${second_display#:}" &&
    fail "the server $first_pid passes for the one of $second_display"
  serves_display "$second_pid" "${first_display#:}" &&
    fail "the server $second_pid passes for the one of $first_display"
else
  fail "not every run reported its server: $(cat "$scratch"/run-*.err)"
fi

# A script killed outright takes its server with it.
read -r _ killed_server <"$scratch/run-1"
kill -KILL "${pids[0]}"
wait "${pids[0]}" 2>/dev/null
wait_until 10 process_ended "$killed_server" || fail "the server $killed_server outlives its killed script"

# A display number for a server is refused: the server picks its own.
status=0
(start_xvfb :5 320x240) 2>"$scratch/fixed.err" || status=$?
expect_equal "exit code of start_xvfb with a display number" 1 "$status"
grep -q "picks a free display itself" "$scratch/fixed.err" || fail "no message for a display number: $(cat "$scratch/fixed.err")"

# Nobody answers on the unserved display.
nobody=$(unserved_display) || fail "no unserved display"
if DISPLAY=$nobody xdpyinfo >/dev/null 2>&1; then fail "$nobody answers"; fi

finish "every script's server is its own"
