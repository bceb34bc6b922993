#!/usr/bin/env bash
# The live page runs on the scene's 90 ms timer, stops while its tab is
# hidden, links only to files of its folder, and starts a scene of the new
# size when the window changes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/web_common.sh"
run_web_test live.mjs
