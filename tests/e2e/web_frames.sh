#!/usr/bin/env bash
# The page draws the frames of the program's --render pixel for pixel,
# caption texts apart.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/web_common.sh"
run_web_test frames.mjs
