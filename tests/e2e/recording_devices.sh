#!/usr/bin/env bash
# Recordings into device nodes of the test's own: a null device discards the
# GIF and stays a device, a full device fails the recording with its reason.
# Making a device node takes root; elsewhere the test is skipped. The nodes
# live in the scratch folder, so that no fault can replace a system device.
set -euo pipefail

binary=${TAZUNEKO:?TAZUNEKO must name the tazuneko binary}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
[[ $(id -u) == 0 ]] || skip "making device nodes needs root"
make_scratch recording-devices
export XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=offscreen
mknod -m 666 "$scratch/null" c 1 3
mknod -m 666 "$scratch/full" c 1 7

#   device | exit code | what stderr holds
cases=(
  "null|0|wrote $scratch/null"
  "full|1|cannot write the recording $scratch/full: No space left on device"
)
for case in "${cases[@]}"; do
  IFS='|' read -r device expected message <<<"$case"
  status=0
  "$binary" --record "$scratch/$device" --seconds 1 --size 64x48 2>"$scratch/stderr" || status=$?
  expect_equal "exit code of --record into the $device device" "$expected" "$status"
  grep -qF "$message" "$scratch/stderr" || fail "no [$message]: $(tr '\r' '\n' <"$scratch/stderr" | tail -1)"
  [[ -c $scratch/$device ]] || fail "the $device device is no longer a device"
done
[[ -z $(find "$scratch" -name '*.XXXXXX' -o -name 'null.*' -o -name 'full.*') ]] || fail "temporary files were left"

finish "recordings into devices: all checks passed"
