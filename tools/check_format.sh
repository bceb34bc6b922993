#!/usr/bin/env bash
# Refuses a C++ file of the tree whose layout differs from .clang-format.
#   check_format.sh SOURCE_DIR
# Exits 77 where clang-format is missing, so the test shows as skipped.
set -euo pipefail
source_dir="$1"
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 77; }
cd "$source_dir"
mapfile -t files < <(find app bench captions config fuzz hosts platform resources saver tests tools \
  \( -name '*.cpp' -o -name '*.h' \) -not -path '*/node_modules/*' | sort)
clang-format --dry-run --Werror "${files[@]}"
echo "${#files[@]} files laid out as .clang-format says"
