#!/usr/bin/env bash
# The settings panel keeps the settings file's keys in the page's storage,
# the address overrides them for one visit, and hostile stored values read
# as the settings file reads them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/web_common.sh"
run_web_test settings.mjs
