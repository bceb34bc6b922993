# shellcheck shell=bash
# The CPU measure the live benches share: user + system time of a program
# and of its display server from /proc/PID/stat over $seconds seconds. Needs
# common.sh (stop_at_exit) and a scratch folder.

cpu_ticks_per_second=$(getconf CLK_TCK)

# cpu_ticks PID: user + system clock ticks the process has used, its own
# and those of the children it has waited for (a live saver's text measurer).
cpu_ticks() { awk '{ print $14 + $15 + $16 + $17 }' "/proc/$1/stat"; }

# ticks_of_servers PID[,PID...]: the clock ticks of every server named.
ticks_of_servers() {
  local total=0 pid
  for pid in ${1//,/ }; do total=$((total + $(cpu_ticks "$pid"))); done
  echo "$total"
}

# measure_cpu NAME SERVER-PID[,PID...] COMMAND...: runs COMMAND for $seconds
# seconds, prints NAME with the program's and the servers' seconds of CPU,
# and keeps their total in clock ticks in $scratch/NAME and the program's
# resident memory at the end (KiB) in $scratch/NAME.rss.
measure_cpu() {
  local name=$1 server=$2
  shift 2
  local server_before
  server_before=$(ticks_of_servers "$server")
  "$@" >/dev/null 2>&1 &
  local program=$!
  stop_at_exit "$program"
  sleep "$seconds"
  local program_ticks server_ticks
  program_ticks=$(cpu_ticks "$program")
  server_ticks=$(($(ticks_of_servers "$server") - server_before))
  awk '$1 == "VmRSS:" { print $2 }' "/proc/$program/status" >"$scratch/$name.rss"
  kill "$program"
  wait "$program" 2>/dev/null
  awk -v n="$name" -v p="$program_ticks" -v s="$server_ticks" -v t="$cpu_ticks_per_second" -v d="$seconds" \
    'BEGIN { printf "%-10s program %6.2f s  server %6.2f s  total %6.2f s (%4.1f%% of one core)\n",
             n, p / t, s / t, (p + s) / t, 100 * (p + s) / t / d }'
  echo "$((program_ticks + server_ticks))" >"$scratch/$name"
}
