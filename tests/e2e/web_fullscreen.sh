#!/usr/bin/env bash
# The page's full-screen saver ends on a key, a click, the wheel and a
# 5-pixel move, and not on a 4-pixel one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/web_common.sh"
run_web_test fullscreen.mjs
